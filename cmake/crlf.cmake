# cmake -DIN=file -DOUT=file [-DPREFIX=file] -P crlf.cmake: a copy of a text file with CR LF
# line ends, for Windows readers, after the text of PREFIX when given.
file(READ ${IN} text)
if(DEFINED PREFIX)
  file(READ ${PREFIX} prefix)
  string(PREPEND text "${prefix}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
