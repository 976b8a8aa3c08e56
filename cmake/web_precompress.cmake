# Writes FILE.br and FILE.gz beside each of the site's files, so that a server that serves
# precompressed files (nginx's gzip_static and brotli_static, Caddy's precompressed, Apache
# with rewrite rules, tools/serve_site.py) sends them without compressing on every request.
#   cmake -DFILES=a;b -DBROTLI=... -DGZIP=... -P web_precompress.cmake
# Both at their best compression, and gzip without the file's name and time, so that the
# same site gives the same bytes.
foreach(file ${FILES})
  execute_process(COMMAND ${BROTLI} --best --force --output=${file}.br ${file}
                  RESULT_VARIABLE brotli_status)
  if(NOT brotli_status EQUAL 0)
    message(FATAL_ERROR "brotli could not compress ${file}")
  endif()
  execute_process(COMMAND ${GZIP} --best --no-name --stdout ${file}
                  OUTPUT_FILE ${file}.gz RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endforeach()
