#pragma once

#include <string_view>

#include "engine/url.h"

// mailto:address,address?subject=...&cc=...&body=...: the mail form filled in.
// The form takes one recipient: further ones become copies, so that each
// still gets the message. Fields the form has no place for (bcc,
// in-reply-to ...) are left out.
Url readmailtourl(std::string_view rest);
