# Writes the site's index.html and service-worker.js from the page's: every file they name is
# named with a hash of its content (kotir.js?v=1f2e...), so that a browser's cache can never
# hand a new page an old program, nor an old page a new one; the page learns the program's
# version and the versioned names from index.html, the worker the list of files to keep.
# cmake -DSITE_DIR= -DPAGE_DIR= -DVERSION_HEADER= -DFILES=a,b,... -P web_site.cmake
file(READ ${VERSION_HEADER} header)
string(REGEX MATCH "kVersion = \"([^\"]*)\"" _ "${header}")
set(version "${CMAKE_MATCH_1}")

file(READ ${PAGE_DIR}/index.html index)
file(READ ${PAGE_DIR}/service-worker.js worker)
set(build "")
set(names "")
set(worker_files "")
string(REPLACE "," ";" files "${FILES}")
foreach(name ${files})
  file(SHA256 ${SITE_DIR}/${name} hash)
  string(SUBSTRING "${hash}" 0 16 hash)
  string(APPEND build "${hash}")
  set(versioned "${name}?v=${hash}")
  list(APPEND names "${versioned}")
  string(APPEND worker_files ", '${versioned}'")
  string(REPLACE "src=\"${name}\"" "src=\"${versioned}\"" index "${index}")
  string(REPLACE "href=\"${name}\"" "href=\"${versioned}\"" index "${index}")
endforeach()
string(SHA256 build "${build}")
string(SUBSTRING "${build}" 0 16 build)
list(JOIN names " " names)

string(REPLACE "data-build=\"\"" "data-build=\"${build}\"" index "${index}")
string(REPLACE "data-version=\"\"" "data-version=\"${version}\"" index "${index}")
string(REPLACE "data-files=\"\"" "data-files=\"${names}\"" index "${index}")
string(REPLACE "const kBuild = '';" "const kBuild = '${build}';" worker "${worker}")
string(REPLACE " /* the site's files */" "${worker_files}" worker "${worker}")

file(WRITE ${SITE_DIR}/index.html "${index}")
file(WRITE ${SITE_DIR}/service-worker.js "${worker}")
