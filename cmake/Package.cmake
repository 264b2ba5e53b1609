# The release, made by CPack (cmake --build --preset TREE --target package, or
# scripts/package.sh) in the tree's package/ folder:
#   Keeper-VERSION-PLATFORM.zip        Keeper.exe, README.txt for its users, LICENSE.txt
#   Keeper-VERSION-PLATFORM-debug.zip  Keeper.exe.debug, the debug information it names
#   SHA256SUMS                         the checksums of both, as sha256sum -c reads them
# PLATFORM is win32 for the shipped 32-bit tree, win64 for the 64-bit one.
include_guard(GLOBAL)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(keeper_platform win32)
else()
  set(keeper_platform win64)
endif()

# Texts for Windows users, with the line ends Windows tools expect.
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)

install(TARGETS Keeper RUNTIME DESTINATION . COMPONENT keeper)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
        DESTINATION . COMPONENT keeper)
install(FILES $<TARGET_FILE:Keeper>.debug DESTINATION . COMPONENT debug)

set(CPACK_PACKAGE_NAME Keeper)
set(CPACK_PACKAGE_VENDOR "the Keeper authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeper: keeps Zantrel1 running")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL keeper debug)
set(CPACK_ARCHIVE_KEEPER_FILE_NAME Keeper-${PROJECT_VERSION}-${keeper_platform})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME Keeper-${PROJECT_VERSION}-${keeper_platform}-debug)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/WriteChecksums.cmake)
include(CPack)
