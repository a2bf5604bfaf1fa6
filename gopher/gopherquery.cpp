#include "gopher/gopherquery.h"

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "gopher/gopherinfo.h"
#include "gopher/gopherserver.h"
#include "menus/fetchsteps.h"
#include "net/sockstream.h"

namespace {

// A line whose text before its first ':' begins with " Ask" is a question; its
// text runs to the next TAB and the default answer follows that TAB. One that
// begins with " Say" explains the questions to the person who answers them.
void examine(const String& line, QueryBlock& block)
{
    long colon = line.find(':');
    if (colon < 0)
        return;
    String keyword(line.sub(0, colon));
    String rest(line.sub(colon + 1));
    if (keyword.startswith(" Say")) {
        if (block.says.size() < maxsays) {
            long start = 0;
            while (rest[start] == ' ')
                ++start;
            block.says.emplace_back(rest.sub(start));
        }
        return;
    }
    if (!keyword.startswith(" Ask"))
        return;
    // The line " Ask:City", a TAB and "Rome" gives the text "City" and the answer "Rome". Without
    // a TAB the whole rest is the text and the answer stays empty.
    long tab = rest.find('\t');
    Question q;
    q.text = tab < 0 ? rest : String(rest.sub(0, tab));
    if (tab >= 0)
        q.answer = String(rest.sub(tab + 1));
    q.hidden = keyword.startswith(" AskP");
    block.questions.push_back(std::move(q));
}

}

QueryBlock readquestions(std::istream& in, String line)
{
    QueryBlock block;
    bool inside = false;
    bool have = true;
    while (have && !cancel::pressed() && block.questions.size() <= mostquestions) {
        debug("Inside loop; in_line is " + line.str());
        frontend().busy();
        if (!line.empty()) {
            line.stripcr();
            if (line == ".")
                break;
            if (!inside)
                inside = line.startswith("+QUERY");
            else if (line.startswith("+"))
                inside = false;
            else
                examine(line, block);
        }
        have = String::readline(in, line);
    }
    return block;
}

String queryrequest(const String& selector, const std::vector<Question>& questions)
{
    // Answers go back by position alone, so an empty one still gets its line. Selector "s" with
    // the answers "Ann" and "" gives "s", TAB, "+", TAB, "1", then the lines "+-1", "Ann", an
    // empty one and ".".
    String request = sockstream::oneline(selector) + "\t+\t1\r\n+-1\r\n";
    for (const Question& q : questions)
        request += sockstream::oneline(q.answer) + "\r\n";
    request += '.';
    return request;
}

bool process_query(const ItemAddress& location, String& request)
{
    debug("Inside process_query...");
    std::vector<Question> questions;
    Form form;
    {
        sockstream server(gopherendpoint(location));
        if (!opened(server, location))
            return false;
        debug("About to get query...");
        showstatus("Requesting query...");
        frontend().busy();
        server.sendline(location.selector + "\t!\tquery");
        String line;
        server.readline(line);
        if (server.refusedoverlong())
            return false;
        if (line.empty() || line[0] == '-' || cancel::pressed()) {
            reporterror("Could not retrieve query " + line);
            return false;
        }
        showstatus("Receiving query...");
        frontend().busy();
        QueryBlock block = readquestions(server, line);
        questions = std::move(block.questions);
        form.lines = std::move(block.says);
        if (server.refusedoverlong())
            return false;
        if (questions.size() > mostquestions) {
            reporterror("Could not retrieve query: the server asks more than " + std::to_string(mostquestions) +
                        " questions");
            return false;
        }
        // A Cancel while the questions arrive leaves them incomplete: asking
        // only some of them would send wrong answers.
        if (cancel::pressed()) {
            reporterror("Could not retrieve query " + line);
            return false;
        }
    }
    debug("About to read the query...");

    for (std::size_t i = 0; i < questions.size() && i < maxquestions; ++i)
        form.fields.push_back({questions[i].text + " ", &questions[i].answer, questions[i].hidden});
    if (frontend().promptform("Query", form) != 1) {
        reportnow("Input cancelled");
        return false;
    }
    // Password answers stay out of the debug log.
    std::vector<Question> logged = questions;
    for (Question& q : logged)
        if (q.hidden)
            q.answer = "*";
    debug("Output_val is " + queryrequest(request, logged).str());
    request = queryrequest(request, questions);
    return true;
}
