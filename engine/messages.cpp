/*
 * Holds one message slot and an error flag. Errors wait here until showerror() hands them to the
 * front end, while status text goes out at once unless an error is pending.
 */
#include "engine/messages.h"

#include "engine/debuglog.h"
#include "engine/frontend.h"

namespace {

bool g_error = false;
String g_message;

}

void reporterror(const String& text)
{
    g_message = text;
    g_error = true;
}

void reportnow(const String& text)
{
    reporterror(text);
    showerror();
}

void showerror()
{
    debug("error show, error left = " + std::to_string(g_error ? 1 : 0));
    if (!g_error)
        return;
    debug("Error:: " + g_message.str());
    frontend().showmessage(g_message);
    // Lowered after the dialog, so a showstatus() made meanwhile is dropped. The text stays in the
    // slot for messagetext().
    g_error = false;
    frontend().setstatus("");
}

void showstatus(const String& text)
{
    if (g_error)
        return;
    g_message = text;
    frontend().setstatus(text);
}

bool errorpending()
{
    return g_error;
}

const String& messagetext()
{
    return g_message;
}

void clearmessages()
{
    g_error = false;
    g_message = String();
}
