#pragma once

#include "engine/command.h"

class Node;

namespace location {

// Opens the root directory of an anonymous FTP site in a new window.
Node* ftp(const Command& cmd);

}
