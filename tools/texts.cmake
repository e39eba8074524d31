# UI text tables: gen_texts turns data/texts/*.txt into generated/txt_data.cpp
# (the tables declared in data/txt_data.h).

option(K720_TEXTS_ENGLISH_FALLBACK
  "Use the English texts for a language whose text file is missing" OFF)

add_executable(gen_texts ${CMAKE_CURRENT_LIST_DIR}/gen_texts.cpp)

set(K720_TEXTS_DIR ${CMAKE_SOURCE_DIR}/data/texts)
set(K720_TXT_DATA_CPP ${CMAKE_BINARY_DIR}/generated/txt_data.cpp)
file(GLOB K720_TEXT_FILES CONFIGURE_DEPENDS ${K720_TEXTS_DIR}/*.txt)

set(K720_TEXTS_ARGS ${K720_TEXTS_DIR} ${K720_TXT_DATA_CPP})
if(K720_TEXTS_ENGLISH_FALLBACK)
  list(APPEND K720_TEXTS_ARGS --english-fallback)
endif()

add_custom_command(
  OUTPUT ${K720_TXT_DATA_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND gen_texts ${K720_TEXTS_ARGS}
  DEPENDS gen_texts ${K720_TEXT_FILES}
  COMMENT "Generating the UI text tables"
  VERBATIM)
add_custom_target(txt_data DEPENDS ${K720_TXT_DATA_CPP})

list(APPEND K720_GENERATED_SOURCES ${K720_TXT_DATA_CPP})
list(APPEND K720_GENERATED_TARGETS txt_data)

# The text tests run the generator on bad input: tell them where it is.
function(k720_texts_test_hook)
  if(TARGET unit_tests)
    target_compile_definitions(unit_tests PRIVATE K720_GEN_TEXTS_EXE="$<TARGET_FILE:gen_texts>")
    add_dependencies(unit_tests gen_texts)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL k720_texts_test_hook)
