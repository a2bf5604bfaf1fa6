#pragma once

typedef struct _GMimeParserOptions GMimeParserOptions;

// GMime set up once for the whole program, with the character sets that
// undeclared 8-bit header text is tried in: UTF-8, then Windows-1252 (which
// takes every byte, so nothing is lost).
GMimeParserOptions* mimeoptions();
