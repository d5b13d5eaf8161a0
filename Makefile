# The README's commands. `make run` builds the Release programs and starts the simulator;
# `make test` builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Two jobs more than cores: a compile waiting on the disk or a test on its X server leaves no core idle.
JOBS ?= $(shell echo $$(( $$(nproc) + 2 )))
WERROR := $(if $(CI),ON,OFF)
# Clones in other folders share the compiler cache: ccache sees the paths inside the tree relative to it.
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: run test check-includes bench bench-check build-bench bench-frame deps configure-release build-run build-release build-asan build-tsan textures fonts default-field fuzz build-fuzz clean meshes trainer heli quad jet launch-aids hands contest-objects sounds gui-art dials help previews screenshots

deps:
	bash scripts/install-deps

# One Release tree serves `make run` (the two programs only), `make bench` and the content generators (everything).
# Its libraries and benchmarks compile sixty-four files to a batch: most of a file's compile time is the standard
# headers it parses, which a batch parses once. `make check-includes` shows what a batch would hide.
configure-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_WERROR=$(WERROR) -DQZ_BUILD_TESTS=OFF -DQZ_UNITY_LIBS=ON

build-run: configure-release
	cmake --build build/release -j $(JOBS) --target rcsim rcsim_server

build-release: configure-release
	cmake --build build/release -j $(JOBS)

run: build-run
	./build/release/apps/rcsim/rcsim

# The test tree compiles the test programs' files in batches of sixty-four, as the libraries', keeps line tables for
# the libraries only, builds them at -O1 and leaves the test files' own code out of the sanitizers' instrumentation
# (cmake/qz.cmake says why).
build-asan: deps
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_WERROR=$(WERROR) -DQZ_BUILD_BENCH=OFF -DQZ_LINE_TABLES=ON -DQZ_UNITY_TESTS=ON -DQZ_PCH_TESTS=OFF -DQZ_UNITY_LIBS=ON -DQZ_SANITIZE_TEST_FILES=OFF
	cmake --build build/asan -j $(JOBS)

# Every file of the tree (libraries, programs, tools, tests, benchmarks) compiled on its own without code generation:
# an include that a batch provides from another file shows here. CHECK_SINCE=COMMIT checks only the files changed
# since COMMIT and the files that include a changed header; CI takes the commit in .ci/includes-checked, the last
# one whose whole tree passed.
CHECK_SINCE ?=
check-includes: deps
	cmake -S . -B build/includes -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_WERROR=$(WERROR) -DQZ_UNITY_LIBS=OFF -DQZ_UNITY_TESTS=OFF -DQZ_PCH_TESTS=OFF > /dev/null
	python3 scripts/check-includes build/includes $(if $(CHECK_SINCE),--changed-since $(CHECK_SINCE))

# The suites whose subject is concurrency run once more under ThreadSanitizer, from programs of just their files.
TSAN_SUITES := qzsysthread*:qzsystimer*:qzsysdebug*:qzmodule*:qzrandom*:qztype*:qzmember*:qzcommandqueue*
TSAN_TEXTURE_SUITES := qztexture*:qzxglshader_programlist*
TSAN_SHELL_SUITES := qzapplication.ExitRequest*:module_config*:qzsim_module*
TSAN_SYSTEM_SUITES := qzsyssound*:qzsysinputdevice*:qzsysasm*:win32usbinput*
TSAN_WORLD_SUITES := qzwindfield_GetWind*:qzwindfield_UpdateThermals.WindQueries*
TSAN_MENU_SUITES := menu_update*
TSAN_SIM_SUITES := qzsim_framerender.RecordsFramesWhile*:qzsimgui_windows.UsesAlternateUnits*:qzsim_programframehost_stickmover.PositionsReachTheStickMoversLine*
TSAN_SCENE_SUITES := qzscene_phototileloader.Parallel*:qzscene_photosphere.TileTextures*
# Process-level sessions whose server and client threads run under load; the 64-player one is too slow there.
TSAN_NET_SCENARIOS := rcsim_server.Reliable*:rcsim_server.Malformed*:rcsim_server.Forged*:rcsim_server.ThePassword*
TSAN_VULKAN_SUITES := qzrenderer_vulkan_allocator.EightThreads*:qzrenderer_vulkan_threadcontext.EightThreads*:qzrenderer_vulkan.ThreeHundredStreamedFrames*

build-tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE_THREAD=ON -DQZ_WERROR=$(WERROR) -DQZ_BUILD_BENCH=OFF -DQZ_LINE_TABLES=ON -DQZ_UNITY_TESTS=ON -DQZ_UNITY_LIBS=ON
	cmake --build build/tsan -j $(JOBS) --target qzcore_tsan_tests qzxgl_tsan_tests qzrenderer_tests qzshell_tsan_tests qzsystem_tsan_tests qzworld_tsan_tests qzsim_tsan_tests qzmenu_tsan_tests qzscene_tsan_tests qznet_tsan_tests qznet_scenario_tests qzrenderer_vulkan_tsan_tests

test: build-asan build-tsan
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/core/qzcore_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_SUITES)'
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/xgl/qzxgl_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_TEXTURE_SUITES)'
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/renderer/qzrenderer_tests --gtest_brief=1
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/shell/qzshell_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_SHELL_SUITES)'
	ALSOFT_DRIVERS=null TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/system/qzsystem_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_SYSTEM_SUITES)'
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/world/qzworld_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_WORLD_SUITES)'
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/sim/qzsim_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_SIM_SUITES)'
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/menu/qzmenu_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_MENU_SUITES)'
	TSAN_OPTIONS=halt_on_error=1 QZ_TEST=1 ./build/tsan/tests/scene/qzscene_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_SCENE_SUITES)'
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/net/qznet_tsan_tests --gtest_brief=1
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/net/qznet_scenario_tests --gtest_brief=1 --gtest_filter='$(TSAN_NET_SCENARIOS)'
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/support/qztest_tsan_system.supp" sh tests/support/qztest_display.sh ./build/tsan/tests/renderer/vulkan/qzrenderer_vulkan_tsan_tests --gtest_brief=1 --gtest_filter='$(TSAN_VULKAN_SUITES)'
	cd build/asan && ctest --output-on-failure --no-label-summary -j $(JOBS) --timeout 600

# Each fuzz target runs FUZZ_SECONDS on its committed seeds; what it finds new stays in build/fuzz/corpus,
# crashes land in build/fuzz/artifacts (tests/fuzz/README.md says how to keep one as a reproducer).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(sort $(notdir $(wildcard tests/fuzz/corpus/*)))

build-fuzz:
	bash scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_FUZZ=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF -DQZ_LINE_TABLES=ON -DQZ_UNITY_LIBS=ON
	cmake --build build/fuzz -j $(JOBS) --target qzfuzz_all

fuzz: build-fuzz
	bash scripts/run-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The benchmark programs, in the Release tree: `make bench` runs them for their figures; `make bench-check` runs each
# once, briefly, so that one that crashes or misses a data file shows (CI does).
build-bench: configure-release
	cmake --build build/release -j $(JOBS) --target qzbench_all

bench: build-bench
	bash scripts/run-benchmarks build/release

bench-check: build-bench
	bash scripts/run-benchmarks --brief build/release

# The whole frame of the program at each graphics quality level, on a private X server with software OpenGL.
bench-frame: build-bench
	sh tests/support/qztest_display.sh ./build/release/bench/sim/qzsim_framerender_gl_bench
	sh tests/support/qztest_display.sh ./build/release/bench/sim/qzsim_framerender_vk_bench

# Remakes the committed textures under data/texture, data/clouds, data/objects/pointlight and data/objects/radio, the
# plant textures under data/plants, and the sample aircraft's skins (data/texture and the trainer's red paint scheme),
# from their recipes; the texture tool's tests check that they match. The skins' lettering reads the project's fonts
# under data.
textures: build-release
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/content.qzr data/texture
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/clouds.qzr data/clouds
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/clouds_set01.qzr data/clouds/set01
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/clouds_set02.qzr data/clouds/set02
	./build/release/tools/textool/rcsim_textool generate --data data tools/textool/recipes/skins.qzr data/texture
	./build/release/tools/textool/rcsim_textool generate --data data tools/textool/recipes/trainer_red.qzr data/aircraft/trainer40/red
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/pointlight.qzr data/objects/pointlight
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/radio.qzr data/objects/radio
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/contest.qzr data/objects/contest
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/race_course.qzr data/objects/contest
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/visual_features.qzr data/objects/visual_features
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/lines.qzr data/objects/lines
	mkdir -p data/texture/water_ocean data/texture/water_lake
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/water.qzr data/texture/water_ocean
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/water.qzr data/texture/water_lake
	mkdir -p data/plants
	./build/release/tools/textool/rcsim_textool generate tools/textool/recipes/plants.qzr data/plants

# Remakes the ten GUI atlases and the controller set-up's ten device pictures under data/menu, the atlases' region
# table in src/gui, the 2D painter's default texture data/texture/paint_color and the main menu's logos and icons
# (data/texture/logo_*, menu_icon_*); their tests check that they match.
gui-art: build-release
	./build/release/tools/make_gui_art/make_gui_art data/menu src/gui/base/qzgui_regiontable.cpp data/texture

# Remakes the dial windows' and the radar's eleven pictures under data/menu (compass, wind arrow, aircraft, the vario
# and speedometer faces, scale and needle, the radar's blip and rim arrow), drawn by tools/make_dials.
dials: build-release
	./build/release/tools/make_dials/make_dials data/menu

# Remakes the committed bitmap fonts under data/texture: the console and GUI fonts from DejaVu Sans Mono (ASCII,
# Latin-1 and Latin Extended-A, so unit signs and accented letters draw), the 2D painter's display, HUD and help
# fonts from DejaVu Sans (each at the largest size, or for help a smaller one, whose ASCII and Latin-1 glyphs fit
# the painter's 512 x 256 slot) and its seven-segment font drawn by the baker. The font baker's tests check every
# one of them.
MONO_FONT ?= /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
SANS_FONT ?= /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
SANS_BOLD_FONT ?= /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
fonts: build-release
	./build/release/tools/fontbake/fontbake $(MONO_FONT) 13 data/texture/console.tff
	./build/release/tools/fontbake/fontbake $(MONO_FONT) 16 data/texture/font.tff
	./build/release/tools/fontbake/fontbake $(MONO_FONT) 28 data/texture/fontbig.tff
	./build/release/tools/fontbake/fontbake --proportional $(SANS_FONT) 24 data/texture/fontdisplay.tff
	./build/release/tools/fontbake/fontbake --proportional $(SANS_BOLD_FONT) 23 data/texture/hud.tff
	./build/release/tools/fontbake/fontbake --proportional $(SANS_FONT) 18 data/texture/fonthelp.tff
	./build/release/tools/fontbake/fontbake --segment 52 data/texture/segment.tff
	./build/release/tools/fontbake/fontbake --proportional $(SANS_BOLD_FONT) 22 data/texture/simtext.tff

# Remakes the committed meshes under data/objects from their recipes; the mesh tool's tests check that they match.
meshes: build-release
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/windarrow.qzr data/objects/helpers/windarrow.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/thermal.qzr data/objects/helpers/thermal.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/pointlight_sphere.qzr data/objects/pointlight/pointlight_sphere.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/radio_stick.qzr data/objects/radio/radio_stick.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/pad_spot.qzr data/objects/contest/pad_spot.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/pad_circle.qzr data/objects/contest/pad_circle.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/helperplane.qzr data/objects/helpers/helperplane.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/helpercylinder.qzr data/objects/helpers/helpercylinder.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/race_course.qzr data/objects/contest/race_course.qzb
	mkdir -p data/objects/visual_features
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/f3a_grid.qzr data/objects/visual_features/f3a_grid.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/virtualgrid.qzr data/objects/visual_features/virtualgrid.qzb
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/guideline.qzr data/objects/visual_features/guideline.qzb
	mkdir -p data/objects/lines
	./build/release/tools/meshtool/rcsim_meshtool build tools/meshtool/recipes/lines.qzr data/objects/lines/lines.qzb

# Remakes the committed sounds under data/sound (glider wind, crashes, engine layers, the contests' signal sounds)
# and the background tune data/music/rcsim_tune.mp3;
# their tests check that they match.
sounds: build-release
	./build/release/tools/make_sounds/make_sounds data/sound
	mkdir -p data/music
	./build/release/tools/make_sounds/make_sounds --music data/music

# Remakes the sample trainers under data/aircraft/trainer40 (electric), data/aircraft/trainer40glow and
# data/aircraft/trainer40floats (on floats), the aerobatic data/aircraft/trainer40aero, and the glider
# data/aircraft/glider2m; their tests check that the committed files match.
trainer: build-release
	./build/release/tools/make_trainer/make_trainer data/aircraft/trainer40 data/aircraft trainer40
	mkdir -p data/aircraft/trainer40glow
	./build/release/tools/make_trainer/make_trainer data/aircraft/trainer40glow data/aircraft trainer40glow
	mkdir -p data/aircraft/glider2m
	./build/release/tools/make_trainer/make_trainer data/aircraft/glider2m data/aircraft glider2m
	mkdir -p data/aircraft/trainer40floats
	./build/release/tools/make_trainer/make_trainer data/aircraft/trainer40floats data/aircraft trainer40floats
	mkdir -p data/aircraft/trainer40aero
	./build/release/tools/make_trainer/make_trainer data/aircraft/trainer40aero data/aircraft trainer40aero

# Remakes the launch aids under data/objects: launcher (the hand of the hand launch), rope (the tow rope), winch
# and winch_large (ground winches with their ropes, each rope drawn with rope.bmp) and winch/pulley; its tests check
# that the committed files match.
launch-aids: build-release
	mkdir -p data/objects
	./build/release/tools/make_launch_aids/make_launch_aids data/objects

# Remakes the VR hand model under data/objects/hands: the bones of a right hand (hands.qzd) and the boxes of both
# hands with their skin values (hands.qzb); the system tests check that the committed files match.
hands: build-release
	./build/release/tools/make_hands/make_hands data/objects

# Remakes the contests' objects under data/objects: the heli precision balls on their ropes and the start and finish
# flags; the flight tests check that they match.
contest-objects: build-release
	./build/release/tools/make_contest_objects/make_contest_objects data/objects

# Remakes the sample helicopter under data/aircraft/trainerheli; its tests check that the committed files match.
heli: build-release
	./build/release/tools/make_heli/make_heli data/aircraft/trainerheli

# Remakes the help files under data/help (the help pages of the contest and training windows and the tips of the
# day); their test checks that the committed files match.
help: build-release
	mkdir -p data/help
	./build/release/tools/make_help/make_help data/help

# Remakes the sample jet under data/aircraft/jettrainer; its tests check that the committed files match.
jet: build-release
	mkdir -p data/aircraft/jettrainer
	./build/release/tools/make_jet/make_jet data/aircraft/jettrainer data/aircraft

# Remakes the sample quadcopter under data/aircraft/trainerquad; its tests check that the committed files match.
quad: build-release
	mkdir -p data/aircraft/trainerquad
	./build/release/tools/make_quad/make_quad data/aircraft/trainerquad

# Remakes the default scenery under data/scenery (definition and textures) and the windmill it places under
# data/objects/windmill; its tests check that they match.
default-field: build-release
	./build/release/tools/make_default_field/make_default_field tools/make_default_field/recipes data/scenery data/objects

# Redraws the picker previews of the sample aircraft (preview.bmp in each aircraft and paint-scheme folder) and
# sceneries (<scenery>.bmp beside each definition) through the program, on a private Xvfb with software OpenGL;
# its test redraws the trainer's and compares. Run it after the aircraft, skins or sceneries change.
previews: build-release
	sh tests/support/qztest_display.sh ./build/release/tools/make_previews/make_previews data data

# Retakes the README's pictures under docs/images (main menu, aircraft picker, a flight with instruments) from the
# running Release program on a private Xvfb, driven as a new user drives it. Run it after what they show changes.
screenshots: build-run
	python3 scripts/make-screenshots --rcsim build/release/apps/rcsim/rcsim --data data --out docs/images

clean:
	rm -rf build
