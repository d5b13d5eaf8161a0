# Writes the tests' content into OUT: cmake -DTEXTOOL=... -DMESHTOOL=... -DRECIPES=... -DOUT=... -P make_test_assets.cmake
# Each tool's outputs go to a folder of their own; a failing tool fails the fixture and so every test needing it.
foreach(variable TEXTOOL MESHTOOL RECIPES OUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "make_test_assets: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${OUT}/texture)
file(MAKE_DIRECTORY ${OUT}/texture)
execute_process(COMMAND ${TEXTOOL} generate ${RECIPES}/textures.qzr ${OUT}/texture RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_test_assets: rcsim_textool failed on textures.qzr (${status})")
endif()

file(REMOVE_RECURSE ${OUT}/mesh)
file(MAKE_DIRECTORY ${OUT}/mesh)
execute_process(COMMAND ${MESHTOOL} build ${RECIPES}/aircraft.qzr ${OUT}/mesh/aircraft.qzb RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_test_assets: rcsim_meshtool failed on aircraft.qzr (${status})")
endif()
