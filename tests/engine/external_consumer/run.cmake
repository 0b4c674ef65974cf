# Configures, builds and runs the consumer project in a fresh folder.
# Expects SOURCE_DIR, BINARY_DIR, ENGINE_DIR, GENERATOR, CXX_COMPILER and BUILD_TYPE.
file(REMOVE_RECURSE "${BINARY_DIR}")

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}"
            "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
            "-Dkeyvora-engine_DIR=${ENGINE_DIR}"
    RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring the consumer failed: ${configured}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" RESULT_VARIABLE built)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "building the consumer failed: ${built}")
endif()

execute_process(COMMAND "${BINARY_DIR}/engine_consumer" RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
    message(FATAL_ERROR "the consumer reported a failure: ${ran}")
endif()
