# The icons, drawn at build time by our own tool from the title picture's art: PNG files for the
# desktop's icon theme, and the window's icon as a C++ source for the window program.
set(KOTIR_ICON_SIZES 16 22 24 32 48 64 128 256)
set(KOTIR_WINDOW_ICON_SIZE 64)
set(KOTIR_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icons)
set(KOTIR_ICON_FILES)
foreach(size ${KOTIR_ICON_SIZES})
  list(APPEND KOTIR_ICON_FILES ${KOTIR_ICON_DIR}/icon-${size}.png)
endforeach()
set(KOTIR_WINDOW_ICON_CPP ${KOTIR_ICON_DIR}/window_icon.cpp)

add_executable(make_icons tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE kotir_image)
add_custom_command(
  OUTPUT ${KOTIR_ICON_FILES} ${KOTIR_WINDOW_ICON_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOTIR_ICON_DIR}
  COMMAND make_icons ${KOTIR_ICON_DIR} ${KOTIR_WINDOW_ICON_SIZE} ${KOTIR_ICON_SIZES}
  DEPENDS make_icons
  COMMENT "Drawing the icons")
add_custom_target(icons ALL DEPENDS ${KOTIR_ICON_FILES})
if(TARGET kotir_sdl)
  target_sources(kotir_sdl PRIVATE ${KOTIR_WINDOW_ICON_CPP})
  # One target draws them: two that both hold the rule may run it at once under make -j, and
  # one of them then compiles a half-written source.
  add_dependencies(kotir_sdl icons)
endif()
