#include "bellvar/topicrc.h"

#include "bellvar/bellcxn.h"
#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "net/lineproto.h"

namespace {

// The text after the first ':' of a record line.
String valueof(const String& line)
{
    return String(line.sub(line.find(':') + 1));
}

}

std::unique_ptr<TopicRC> read_rc(BellCxn& cxn)
{
    auto record = std::make_unique<TopicRC>();
    DotReader lines(cxn.stream());
    String line;
    // A record with any line in it belongs to a member unless it says otherwise.
    bool any = false;
    while (lines.next(line)) {
        if (!any)
            record->joined = true;
        any = true;
        if (line.startswith("joined:")) {
            String value = valueof(line);
            record->joined = value.startswith(" y") || value.startswith("y");
        } else if (line.startswith("read:")) {
            // "read: " is how an empty set is written; parsed as ranges it
            // would come back holding a note 0.
            String value = valueof(line);
            bool blank = value.str().find_first_not_of(' ') == std::string::npos;
            record->read = blank ? RangeSet() : RangeSet(value);
        }
    }
    if (!lines.ended())
        cxn.abandon();
    return record;
}

void write_rc(TopicRC& record, BellCxn& cxn)
{
    if (!record.changed)
        return;
    record.changed = false;
    DotWriter out(cxn.stream());
    if (record.joined) {
        out.line("joined: y");
        out.line("read: " + record.read.write());
        if (!record.fields.empty())
            out.line("fields: " + record.fields);
    }
    out.end();
}

void save_rc(std::unique_ptr<TopicRC> record, std::int32_t topic, BellCxn& cxn)
{
    showstatus("Saving topic RC information...");
    frontend().busy();
    if (!cxn.selectifneeded(topic)) {
        reporterror("Could not change topic correctly");
        return;
    }
    std::int32_t highest = record->read.empty() ? 0 : record->read.ranges().back().upper;
    if (!cxn.putrc(highest)) {
        reporterror("Could not save topic RC");
        return;
    }
    write_rc(*record, cxn);
    showstatus(cxn.okayresp('2') ? "RC Information saved" : "Did not update topic RC correctly");
}
