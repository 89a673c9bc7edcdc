# The browser's build (VELMORA_PLATFORM=web, configured through emcmake): the program compiled to
# WebAssembly with Debian's emscripten against zlib, libopenmpt and SDL2 built for it by
# tools/build-web-libs.sh, beside its page and the data the native build made (VELMORA_NATIVE_BUILD).
set(VELMORA_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "zlib, libopenmpt and SDL2 built for the browser")
set(VELMORA_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The native build holding data.wef, music.xm, setup.bmp")

add_executable(velmora src/shell/main.cpp ${VELMORA_CORE_SOURCES})
target_include_directories(velmora PRIVATE src ${VELMORA_WEB_DEPS}/include ${VELMORA_WEB_DEPS}/include/SDL2)
target_compile_definitions(velmora PRIVATE VELMORA_VERSION="${PROJECT_VERSION}")
# The player throws on a damaged module and the program catches it: exceptions are caught here too.
target_compile_options(velmora PRIVATE -fexceptions -O3 -msimd128)
target_link_libraries(velmora PRIVATE ${VELMORA_WEB_DEPS}/lib/libopenmpt.a ${VELMORA_WEB_DEPS}/lib/libSDL2.a
  ${VELMORA_WEB_DEPS}/lib/libz.a)
# The page starts the program itself (with the arguments its address asks for) once the data is in the
# program's file system, and keeps it alive after main returns: the show runs on animation frames. SDL's
# audio needs two library functions that CMake would mangle on the command line: they come from a file.
target_link_options(velmora PRIVATE -fexceptions -O2 -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=[callMain,FS] -sEXPORTED_FUNCTIONS=[_main,_web_dialog_command,_web_escape]
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web_library_funcs.json")
set_target_properties(velmora PROPERTIES SUFFIX ".js")
# Function names kept in the program for a browser's profiler (bench/web_bench.mjs profile); the code is the same.
option(VELMORA_WEB_PROFILING "Keep function names in velmora.wasm for profiling" OFF)
if(VELMORA_WEB_PROFILING)
  target_link_options(velmora PRIVATE --profiling-funcs)
endif()

# The page and the data beside the program.
set(VELMORA_WEB_FILES)
foreach(file data.wef music.xm setup.bmp)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_NATIVE_BUILD}/${file} ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${VELMORA_NATIVE_BUILD}/${file})
  list(APPEND VELMORA_WEB_FILES ${CMAKE_BINARY_DIR}/${file})
endforeach()
foreach(file index.html)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/web/${file} ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/${file})
  list(APPEND VELMORA_WEB_FILES ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/about.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/about.html ${CMAKE_BINARY_DIR}/about.html
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/about.html)
list(APPEND VELMORA_WEB_FILES ${CMAKE_BINARY_DIR}/about.html)
add_custom_target(web_files ALL DEPENDS ${VELMORA_WEB_FILES})
