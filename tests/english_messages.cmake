# Read by ctest before it runs the tests: the programs' messages in English, as the sources have
# them, whatever the machine's locale, since the tests compare them; the messages' own tests set
# the locale they need.
unset(ENV{LC_ALL})
unset(ENV{LANGUAGE})
set(ENV{LC_MESSAGES} C)
