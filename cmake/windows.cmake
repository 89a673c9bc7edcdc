# The Windows program: velmora.exe (GUI subsystem, stripped, linked statically so that it needs only the
# system's own DLLs) cross-built with mingw-w64 (cmake/mingw-w64.cmake) against zlib, libpng, libopenmpt
# and SDL2 as built by tools/build-windows-libs.sh; its data beside it, and a zip to hand out.
# Included by the top CMakeLists.txt with VELMORA_CORE_SOURCES set.
set(VELMORA_WINDOWS_DEPS "" CACHE PATH "The libraries built for Windows (tools/build-windows-libs.sh): BUILD/deps/prefix")
set(VELMORA_NATIVE_BUILD "" CACHE PATH "The native build whose data.wef, music.xm, setup.bmp, about.html and icons go with the program")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  message(FATAL_ERROR "The windows platform is cross-built: -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake")
endif()
if(NOT EXISTS "${VELMORA_WINDOWS_DEPS}/versions.txt" OR NOT EXISTS "${VELMORA_NATIVE_BUILD}/data.wef")
  message(FATAL_ERROR "Set VELMORA_WINDOWS_DEPS (built by tools/build-windows-libs.sh) and VELMORA_NATIVE_BUILD (a native build with its data)")
endif()

# The libraries: SDL2 through its own package file, the others as the static archives they are.
find_package(SDL2 CONFIG REQUIRED PATHS ${VELMORA_WINDOWS_DEPS} NO_DEFAULT_PATH)
set(VELMORA_WINDOWS_LIBS)
foreach(lib png16 openmpt z)
  add_library(velmora_win_${lib} STATIC IMPORTED)
  set_target_properties(velmora_win_${lib} PROPERTIES IMPORTED_LOCATION ${VELMORA_WINDOWS_DEPS}/lib/lib${lib}.a
    INTERFACE_INCLUDE_DIRECTORIES ${VELMORA_WINDOWS_DEPS}/include)
  list(APPEND VELMORA_WINDOWS_LIBS velmora_win_${lib})
endforeach()
# libopenmpt's own needs on Windows (its pkg-config file's private libraries).
set_target_properties(velmora_win_openmpt PROPERTIES INTERFACE_LINK_LIBRARIES "ole32;rpcrt4")
set_target_properties(velmora_win_png16 PROPERTIES INTERFACE_LINK_LIBRARIES velmora_win_z)

# The icon (the emblem at the sizes the native build draws), the manifest and the version, as resources.
set(VELMORA_ICONS ${VELMORA_NATIVE_BUILD}/icons/velmora-256.png ${VELMORA_NATIVE_BUILD}/icons/velmora-128.png
  ${VELMORA_NATIVE_BUILD}/icons/velmora-64.png ${VELMORA_NATIVE_BUILD}/icons/velmora-48.png)
find_program(VELMORA_CONVERT convert REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/velmora.ico
  COMMAND ${VELMORA_CONVERT} ${VELMORA_ICONS} ( ${VELMORA_NATIVE_BUILD}/icons/velmora-48.png -resize 32x32 )
    ( ${VELMORA_NATIVE_BUILD}/icons/velmora-48.png -resize 16x16 ) ${CMAKE_BINARY_DIR}/velmora.ico
  DEPENDS ${VELMORA_ICONS}
  COMMENT "Making the program's icon" VERBATIM)
string(REPLACE "." "," VELMORA_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/velmora.rc.in ${CMAKE_BINARY_DIR}/velmora.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/velmora.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/velmora.ico;${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/velmora.manifest")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows -I${CMAKE_BINARY_DIR}")
enable_language(RC)

add_executable(velmora WIN32 src/shell/main.cpp ${VELMORA_CORE_SOURCES} ${CMAKE_BINARY_DIR}/velmora.rc)
target_include_directories(velmora PRIVATE src)
target_compile_definitions(velmora PRIVATE VELMORA_VERSION="${PROJECT_VERSION}" UNICODE _UNICODE WIN32_LEAN_AND_MEAN
  NOMINMAX)
target_link_libraries(velmora PRIVATE SDL2::SDL2-static ${VELMORA_WINDOWS_LIBS} comctl32 ole32 shell32 uuid)
# Everything the C++ runtime and the libraries need is inside the .exe: it imports system DLLs only. The
# objects are compiled as natively (the build type's flags), the program stripped of its symbols and
# without a link time stamp, so that the same sources give the same bytes.
target_link_options(velmora PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)

# Beside the program: the data, the music, the dialog's picture and the about page from the native build.
set(VELMORA_WINDOWS_FILES data.wef music.xm setup.bmp about.html)
set(VELMORA_WINDOWS_COPIES)
foreach(f ${VELMORA_WINDOWS_FILES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_NATIVE_BUILD}/${f} ${CMAKE_BINARY_DIR}/${f}
    DEPENDS ${VELMORA_NATIVE_BUILD}/${f} VERBATIM)
  list(APPEND VELMORA_WINDOWS_COPIES ${CMAKE_BINARY_DIR}/${f})
endforeach()
add_custom_target(windows_data ALL DEPENDS ${VELMORA_WINDOWS_COPIES})

# The read-me, with Windows line ends and the versions of the libraries inside the program.
file(STRINGS ${VELMORA_WINDOWS_DEPS}/versions.txt VELMORA_WINDOWS_LIBRARY_LINES)
list(JOIN VELMORA_WINDOWS_LIBRARY_LINES "\n  " VELMORA_WINDOWS_LIBRARIES)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt
  @ONLY NEWLINE_STYLE WIN32)

# The zip to hand out: one folder holding the program, its files and the read-me.
set(VELMORA_ZIP_DIR velmora-${PROJECT_VERSION}-windows)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/velmora-windows.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELMORA_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velmora> ${VELMORA_WINDOWS_COPIES} ${CMAKE_BINARY_DIR}/README.txt
    ${VELMORA_ZIP_DIR}/
  COMMAND ${CMAKE_COMMAND} -E rm -f velmora-windows.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf velmora-windows.zip --format=zip ${VELMORA_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELMORA_ZIP_DIR}
  DEPENDS velmora ${VELMORA_WINDOWS_COPIES} ${CMAKE_BINARY_DIR}/README.txt
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing velmora-windows.zip" VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${CMAKE_BINARY_DIR}/velmora-windows.zip)
