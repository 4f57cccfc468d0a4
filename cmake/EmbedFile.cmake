# embed_file(INPUT SYMBOL OUTPUT): generates OUTPUT (in the binary folder), a C++ source that
# defines `const unsigned char SYMBOL[]` and `const std::size_t SYMBOL_size` holding INPUT's bytes.
set(_EMBED_FILE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFileScript.cmake)

function(embed_file input symbol output)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DSYMBOL=${symbol}
            -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${output} -P ${_EMBED_FILE_SCRIPT}
    DEPENDS ${input} ${_EMBED_FILE_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()
