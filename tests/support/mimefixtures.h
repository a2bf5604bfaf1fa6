#pragma once

#include <string>
#include <vector>

// Small messages in the shapes mail and news arrive in, each with the
// subject and sender a reader is shown, and the text shown (attachment rows
// included). Header and body as they lie in a file, lines ended by LF; a
// test puts them in a mail folder or sends them as an article.
struct MimeFixture {
    const char* name;
    std::string message;
    std::string subject;
    std::string from;
    std::string shown;
};

inline const std::string nestedmessage =
    "From: Inner Sender <inner@campus>\n"
    "Subject: =?UTF-8?Q?Men=C3=BC?=\n"
    "\n"
    "Soup of the day.\n";

inline const std::vector<MimeFixture>& mimefixtures()
{
    static const std::vector<MimeFixture> cases = {
        {"QuotedPrintableWithSoftBreaks",
         "From: =?ISO-8859-1?Q?Ren=E9?= <rene@campus>\n"
         "Subject: =?UTF-8?Q?Caf=C3=A9_au_lait?=\n"
         "MIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=UTF-8\n"
         "Content-Transfer-Encoding: quoted-printable\n"
         "\n"
         "Caf=C3=A9 opens at nine, and this line is long enough that it was bro=\n"
         "ken=20\n"
         "=3D the end\n",
         "Café au lait", "René",
         "Café opens at nine, and this line is long enough that it was broken \n= the end\n"},
        {"Base64TextAndAnEncodedWordInB",
         "From: Anna <anna@campus>\n"
         "Subject: =?UTF-8?B?w5xiZXIgYWxsZXM=?=\n"
         "MIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=utf-8\n"
         "Content-Transfer-Encoding: base64\n"
         "\n"
         "R3LDvMOfZSBhdXMgS8O2bG4K\n",
         "Über alles", "Anna", "Grüße aus Köln\n"},
        {"AlternativeShowsThePlainPart",
         "From: Bob <bob@campus>\n"
         "Subject: Plans\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/alternative; boundary=\"alt\"\n"
         "\n"
         "--alt\n"
         "Content-Type: text/plain; charset=us-ascii\n"
         "\n"
         "Meet at noon.\n"
         "--alt\n"
         "Content-Type: text/html; charset=us-ascii\n"
         "\n"
         "<p>Meet at <b>noon</b>.</p>\n"
         "--alt--\n",
         "Plans", "Bob", "Meet at noon.\n"},
        {"AlternativeWithoutPlainReducesTheHtml",
         "From: Bob <bob@campus>\n"
         "Subject: Menu\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/alternative; boundary=\"alt\"\n"
         "\n"
         "--alt\n"
         "Content-Type: text/html; charset=utf-8\n"
         "\n"
         "<html><head><style>p {color: red}</style></head><body>"
         "<p>Fish &amp; chips</p><p>No:  cr&#232;me   br&#xFB;l&#233;e</p>"
         "<!-- <p>hidden</p> --></body></html>\n"
         "--alt--\n",
         "Menu", "Bob", "Fish & chips\n\nNo: crème brûlée\n"},
        {"MixedWithAnAttachment",
         "From: Carol <carol@campus>\n"
         "Subject: Report\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"mix\"\n"
         "\n"
         "This is a multi-part message in MIME format.\n"
         "--mix\n"
         "Content-Type: text/plain; charset=utf-8\n"
         "Content-Transfer-Encoding: 8bit\n"
         "\n"
         "The report is attached.\n"
         "--mix\n"
         "Content-Type: application/pdf; name=\"report.pdf\"\n"
         "Content-Disposition: attachment; filename=\"report.pdf\"\n"
         "Content-Transfer-Encoding: base64\n"
         "\n"
         "JVBERi0xLjQKJeLjz9MK\n"
         "--mix--\n",
         "Report", "Carol",
         "The report is attached.\n\nAttachments:\n 1  report.pdf  application/pdf  15 bytes\n"},
        {"Latin1WithoutACharset",
         "From: Fran\xe7oise <francoise@campus>\n"
         "Subject: Cr\xe8me\n"
         "\n"
         "Cr\xe8me br\xfbl\xe9""e for 5 \x80.\n",
         "Crème", "Françoise", "Crème brûlée for 5 €.\n"},
        {"ABoundaryThatNeverEnds",
         "From: Dan <dan@campus>\n"
         "Subject: Broken\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"never\"\n"
         "\n"
         "--never\n"
         "Content-Type: text/plain\n"
         "\n"
         "Still readable.\n",
         "Broken", "Dan", "Still readable.\n"},
        {"ANestedMessage",
         "From: Eve <eve@campus>\n"
         "Subject: Fwd: menu\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"outer\"\n"
         "\n"
         "--outer\n"
         "Content-Type: text/plain\n"
         "\n"
         "See below.\n"
         "--outer\n"
         "Content-Type: message/rfc822\n"
         "\n" +
             nestedmessage +
             "--outer--\n",
         "Fwd: menu", "Eve",
         "See below.\n\n----- Attached message -----\nFrom: Inner Sender <inner@campus>\nSubject: Menü\n\n"
         "Soup of the day.\n\nAttachments:\n 1  Menü  message/rfc822  " +
             std::to_string(nestedmessage.size() - 1) + " bytes\n"},
        {"AnEncodedWordWithControls",
         "From: Mallory <m@campus>\n"
         "Subject: =?UTF-8?Q?one=0D=0ABcc:_all=00x?=\n"
         "\n"
         "Hi.\n",
         "one  Bcc: all?x", "Mallory", "Hi.\n"},
    };
    return cases;
}
