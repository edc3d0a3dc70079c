# The content generator: vz_content draws the pictures and synthesizes the sounds, vzcontent
# writes them into a game folder. game_content fills the runnable game folder on every build:
# generated files, the hand-written text data of content/, and the ending packed as Ending.dat.
find_package(Freetype REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)

file(GLOB _vz_content_sources CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/content/*.cpp ${CMAKE_CURRENT_LIST_DIR}/content/*.h)
list(FILTER _vz_content_sources EXCLUDE REGEX "/main\\.cpp$")
add_library(vz_content STATIC ${_vz_content_sources})
set_target_properties(vz_content PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(vz_content PUBLIC ${CMAKE_CURRENT_LIST_DIR}/content)
target_link_libraries(vz_content PUBLIC Freetype::Freetype JPEG::JPEG ZLIB::ZLIB PRIVATE vz_warnings)

add_executable(vzcontent ${CMAKE_CURRENT_LIST_DIR}/content/main.cpp)
target_link_libraries(vzcontent PRIVATE vz_content vz_warnings)

# The hand-written data mirrors the game folder under content/ and is copied as it stands
# (the text files keep their CR LF line ends).
set(_vz_content_data_dir ${PROJECT_SOURCE_DIR}/content)
file(GLOB_RECURSE _vz_content_data CONFIGURE_DEPENDS LIST_DIRECTORIES false ${_vz_content_data_dir}/*)

# The ending's wallpapers are read from its archive, so the plain folder goes once it is packed.
set(_vz_content_stamp ${CMAKE_CURRENT_BINARY_DIR}/game_content.stamp)
add_custom_command(
  OUTPUT ${_vz_content_stamp}
  COMMAND $<TARGET_FILE:vzcontent> ${VZ_GAME_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${_vz_content_data_dir} ${VZ_GAME_DIR}
  COMMAND $<TARGET_FILE:pelkpack> pack ${VZ_GAME_DIR}/Ending ${VZ_GAME_DIR}/Ending.dat
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VZ_GAME_DIR}/Ending
  COMMAND ${CMAKE_COMMAND} -E touch ${_vz_content_stamp}
  DEPENDS vzcontent pelkpack ${_vz_content_data}
  COMMENT "Making the game content in ${VZ_GAME_DIR}"
  VERBATIM)
add_custom_target(game_content ALL DEPENDS ${_vz_content_stamp})
