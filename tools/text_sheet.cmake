# Review tool: PNG sheets of every UI text of one language as the display
# draws it (build/tools/text_sheet <language> <prefix>); not run by the build.
add_executable(text_sheet ${CMAKE_CURRENT_SOURCE_DIR}/text_sheet.cpp)
target_link_libraries(text_sheet PRIVATE firmware)
