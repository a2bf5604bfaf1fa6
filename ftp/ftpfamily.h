#pragma once

#include "engine/family.h"

// The FTP family: directories and files of anonymous FTP sites, and the ftp command.
const Family& ftpfamily();
