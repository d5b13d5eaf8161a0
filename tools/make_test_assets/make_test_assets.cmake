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
foreach(recipe aircraft bending)
    execute_process(COMMAND ${MESHTOOL} build ${RECIPES}/${recipe}.qzr ${OUT}/mesh/${recipe}.qzb RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "make_test_assets: rcsim_meshtool failed on ${recipe}.qzr (${status})")
    endif()
endforeach()

# Folders of their own: the caustics frames as the scene looks them up, and the texture-array sources.
foreach(recipe caustics arrays)
    if(recipe STREQUAL "caustics")
        set(folder ${OUT}/texture/caustics)
    else()
        set(folder ${OUT}/texture/array)
    endif()
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${TEXTOOL} generate ${RECIPES}/${recipe}.qzr ${folder} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "make_test_assets: rcsim_textool failed on ${recipe}.qzr (${status})")
    endif()
endforeach()

# The model with one light node: the test aircraft's mesh beside a definition that adds the light.
file(REMOVE_RECURSE ${OUT}/model)
file(MAKE_DIRECTORY ${OUT}/model)
file(COPY_FILE ${OUT}/mesh/aircraft.qzb ${OUT}/model/lightmodel.qzb)
file(COPY_FILE ${RECIPES}/lightmodel.qzd ${OUT}/model/lightmodel.qzd)
