# The README's commands. `make run` builds Release and starts the simulator;
# `make test` builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)

.PHONY: run test bench deps build-release build-asan clean

deps:
	bash scripts/install-deps

build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_WERROR=$(WERROR) -DQZ_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: build-release
	./build/release/apps/rcsim/rcsim

build-asan: deps
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_WERROR=$(WERROR) -DQZ_BUILD_BENCH=OFF
	cmake --build build/asan -j $(JOBS)

test: build-asan
	cd build/asan && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build-release
	for b in $$(find build/release/bench -type f -name '*_bench' -perm -u+x | sort); do echo "== $$b"; $$b; done

clean:
	rm -rf build
