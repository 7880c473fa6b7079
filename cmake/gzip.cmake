# dedurovaz_gzip(FILE COMMENT): a rule that compresses FILE, a file of the
# build tree, into FILE.gz beside it, as Debian's policy asks of manual pages
# and changelogs: the best compression, and no name or time stamp inside, so
# that the same file always gives the same bytes.
find_program(GZIP gzip REQUIRED)

function(dedurovaz_gzip file comment)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${GZIP} -9 --no-name --force --keep ${file}
    DEPENDS ${file}
    COMMENT "${comment}"
    VERBATIM)
endfunction()
