// The expectations: what the window shows, the reports written, the device flags, the
// simulated servo's memory and flash, the files, the dialogs and notices; and the `forget`
// commands that mark recorded things as checked.
#include "Commands.h"
#include "Scene.h"

#include "app/ObjectNames.h"
#include "base/Hex.h"
#include "crypto/XAes.h"
#include "files/Backups.h"
#include "files/ConfigFile.h"

#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace servo::scenario {
namespace {

// Default stream formatting (six significant digits), used only to show the value found in failure
// messages.
std::string realText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// ---- The message pane -----------------------------------------------------------------

// A pane line of a script: exact, or with a star at its end any line that begins so.
bool lineMatches(const Word& want, const std::string& have) {
    // An open-ended word still holds its trailing star, so one character is dropped before the
    // prefix test. "Read*" matches "Read done" and "Read".
    if (!want.openEnd) return have == want.text;
    return have.starts_with(std::string_view(want.text).substr(0, want.text.size() - 1));
}

std::string wantText(const Word& want) {
    std::string q = quote(want.text);
    // A star that is text, not a pattern, is shown as the script writes it.
    if (!want.openEnd && !want.text.empty() && want.text.back() == '*')
        q.insert(q.size() - 2, "\\");
    return q;
}

std::vector<Word> paneWords(const Args& a) {
    std::vector<Word> want;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Every pane line must be quoted. A command with no words yields an empty list.
        if (!a.quoted(i)) a.bad("pane lines are written in quotes");
        want.push_back(a.word(i));
    }
    return want;
}

std::string wantList(const std::vector<Word>& want) {
    if (want.empty()) return "(nothing)";
    std::string out;
    for (const auto& w : want)
        out += (out.empty() ? "" : " ") + wantText(w);
    return out;
}

// The whole pane must match: the same number of lines, each matching in order. With no words, the
// pane must be empty.
void pane(Scene& s, const Args& a) {
    const auto want = paneWords(a);
    const auto have = s.paneLines();
    const bool ok = have.size() == want.size() &&
                    std::equal(want.begin(), want.end(), have.begin(), lineMatches);
    if (!ok) fail("pane " + wantList(want), quotedList(have));
}

void last(Scene& s, const Args& a) {
    const auto want = paneWords(a);
    const auto have = s.paneLines();
    // Only the last want.size() lines are compared. With no words, this check always holds.
    const bool ok = have.size() >= want.size() &&
                    std::equal(want.begin(), want.end(),
                               have.end() - static_cast<long>(want.size()), lineMatches);
    if (!ok) fail("last lines " + wantList(want), "pane " + quotedList(have));
}

// ---- Reports written ------------------------------------------------------------------

void sent(Scene& s, const Args& a) {
    // Reports are checked in order from the cursor s.sentChecked, which advances by one on each
    // match. "none" requires that every written report has already been checked.
    const auto& written = s.world.written();
    if (a.is(0, "none")) {
        a.needSize(1);
        if (s.sentChecked < written.size())
            fail("no further report", std::to_string(written.size() - s.sentChecked) +
                                          " unchecked, the oldest " +
                                          reportText(written[s.sentChecked].data(), kReportSize));
        return;
    }
    // The script gives a prefix of one to kReportSize bytes. Bytes after it in the report are not
    // compared.
    const auto bytes = a.hex(0, 1, kReportSize);
    const std::string want = HexBytes(bytes.data(), bytes.size());
    if (s.sentChecked >= written.size())
        fail("a report beginning " + want, "no further report written");
    const ReportBytes& r = written[s.sentChecked];
    if (!std::equal(bytes.begin(), bytes.end(), r.begin()))
        fail("report " + std::to_string(s.sentChecked + 1) + " beginning " + want,
             reportText(r.data(), r.size()));
    ++s.sentChecked;
}

// Marks every report written so far as checked, so the next `expect sent` starts with the next
// report.
void forgetSent(Scene& s, const Args& a) {
    a.needSize(0);
    s.sentChecked = s.world.written().size();
}

// ---- The window -----------------------------------------------------------------------

void label(Scene& s, const Args& a) {
    a.needSize(2);
    // The text must be quoted. If the name exists but is not a label, that is a script error, not
    // a failed expectation.
    const std::string& want = a.text(1);
    auto have = s.labelText(a[0]);
    if (!have) a.bad(s.widget(a[0]) ? a[0] + " is not a label" : "no label named " + a[0]);
    if (*have != want) fail(a[0] + " " + quote(want), quote(*have));
}

void value(Scene& s, const Args& a) {
    a.needSize(2);
    auto have = s.form->programmer().panel().value(a[0]);
    if (!have) a.bad("no control with a value named " + a[0]);
    auto want = parseReal(a[1]);
    if (!want) a.bad("not a number: " + a[1]);
    // Numbers within 0.0005 count as equal: 1.2344 matches 1.2345.
    if (std::fabs(*have - *want) > 0.0005) fail(a[0] + " " + a[1], realText(*have));
}

void checked(Scene& s, const Args& a) {
    a.needSize(2);
    auto have = s.form->programmer().panel().checked(a[0]);
    if (!have) a.bad("no check box named " + a[0]);
    const bool want = a.yesNo(1);
    if (*have != want) fail(a[0] + " checked " + (want ? "yes" : "no"), *have ? "yes" : "no");
}

void shown(Scene& s, const Args& a, bool visible) {
    a.needSize(2);
    const bool want = a.yesNo(1);
    bool have = false;
    // A widget by that name is asked first. Visibility for a child is measured against its own
    // window, so a window that is not shown does not hide it. Otherwise the panel model answers.
    if (QWidget* w = s.widget(a[0])) {
        have = !visible        ? w->isEnabled()
               : w->isWindow() ? w->isVisible()
                               : w->isVisibleTo(w->window());
    } else {
        const PanelModel& panel = s.form->programmer().panel();
        auto v = visible ? panel.visible(a[0]) : panel.enabled(a[0]);
        if (!v) a.bad("no control named " + a[0]);
        have = *v;
    }
    const char* what = visible ? " visible " : " enabled ";
    if (have != want) fail(a[0] + what + (want ? "yes" : "no"), have ? "yes" : "no");
}

void visible(Scene& s, const Args& a) {
    shown(s, a, true);
}

void enabled(Scene& s, const Args& a) {
    shown(s, a, false);
}

void items(Scene& s, const Args& a) {
    // A list name, then zero or more quoted items. No items expects an empty list.
    if (a.size() < 1) a.bad();
    auto have = s.form->programmer().panel().items(a[0]);
    if (!have) a.bad("no list named " + a[0]);
    std::vector<std::string> want;
    for (std::size_t i = 1; i < a.size(); ++i)
        want.push_back(a.text(i));
    if (*have != want) fail(a[0] + " " + quotedList(want), quotedList(*have));
}

void page(Scene& s, const Args& a) {
    a.needSize(1);
    auto* pages = s.form->findChild<QStackedWidget*>(app::objname::PageStack);
    // The page is first looked up among the stack's descendants, so a misspelt name is a script
    // error rather than a failed expectation.
    if (!pages->findChild<QWidget*>(QString::fromStdString(a[0]))) a.bad("no page named " + a[0]);
    const std::string have = pages->currentWidget()->objectName().toStdString();
    if (have != a[0]) fail("page " + a[0], have);
}

void geometry(Scene& s, const Args& a) {
    a.needSize(5);
    QWidget* w = s.widget(a[0]);
    if (!w) a.bad("no control named " + a[0]);
    int v[4];
    // X, Y, W and H as integers, compared with the widget's geometry relative to its parent.
    for (std::size_t i = 0; i < 4; ++i)
        v[i] = static_cast<int>(a.integer(1 + i));
    const QRect g = w->geometry();
    if (g != QRect(v[0], v[1], v[2], v[3]))
        fail(a[0] + " at " + a[1] + " " + a[2] + " " + a[3] + " " + a[4],
             std::to_string(g.x()) + " " + std::to_string(g.y()) + " " + std::to_string(g.width()) +
                 " " + std::to_string(g.height()));
}

void title(Scene& s, const Args& a) {
    a.needSize(1);
    const std::string have = s.form->windowTitle().toStdString();
    if (have != a[0]) fail("title " + quote(a[0]), quote(have));
}

// ---- The program's state --------------------------------------------------------------

void state(Scene& s, const Args& a) {
    // The field is compared as text first.
    a.needSize(2);
    auto have = s.stateValue(a[0]);
    if (!have) a.bad("unknown state field: " + a[0]);
    bool same = *have == a[1];
    // A number may be written in any form the script takes (850, 0x352).
    if (!same && !a.quoted(1))
        if (auto want = parseInt(a[1]), h = parseInt(*have); want && h) same = *want == *h;
    if (!same)
        fail(a[0] + " " + (a.quoted(1) ? quote(a[1]) : a[1]),
             a[0] == "ServoName" ? quote(*have) : *have);
}

void timer(Scene& s, const Args& a) {
    a.needSize(1);
    // Only unquoted on or off is accepted.
    if (!a.is(0, "on") && !a.is(0, "off")) a.bad("expected on or off");
    const bool want = a.is(0, "on");
    if (s.timer.isEnabled() != want)
        fail(std::string("timer ") + (want ? "on" : "off"), s.timer.isEnabled() ? "on" : "off");
}

void pauses(Scene& s, const Args& a) {
    // Only pauses recorded since the last check are compared. The cursor advances before the
    // comparison, so a failed check still consumes them.
    std::vector<int> have(s.clock.pauses.begin() + static_cast<long>(s.pausesChecked),
                          s.clock.pauses.end());
    std::vector<int> want;
    // "none" alone, or no words at all, expects no new pauses.
    if (!(a.is(0, "none") && a.size() == 1))
        for (std::size_t i = 0; i < a.size(); ++i)
            want.push_back(static_cast<int>(a.integer(i, 0, std::numeric_limits<int>::max())));
    s.pausesChecked = s.clock.pauses.size();
    auto text = [](const std::vector<int>& v) {
        if (v.empty()) return std::string("none");
        std::string t;
        for (int x : v)
            t += (t.empty() ? "" : " ") + std::to_string(x);
        return t;
    };
    if (have != want) fail("pauses " + text(want), text(have));
}

void forgetPauses(Scene& s, const Args& a) {
    a.needSize(0);
    // Marks every pause recorded so far as checked.
    s.pausesChecked = s.clock.pauses.size();
}

// ---- The simulated servo --------------------------------------------------------------

void servoBlock(Scene& s, const Args& a) {
    // Offset and bytes come from the script. Running past the end of the block is a script error:
    // 8 bytes at 250 in a 256-byte block need 258.
    const auto offset = static_cast<std::size_t>(a.integer(0, 0, 0xFFFF));
    const auto bytes = a.hex(1);
    sim::SimServo* servo = s.world.servo();
    if (!servo) fail("a servo block", "no servo plugged in");
    if (offset + bytes.size() > servo->block.size())
        a.bad("the servo block has only " + std::to_string(servo->block.size()) + " bytes");
    if (!std::equal(bytes.begin(), bytes.end(), servo->block.begin() + static_cast<long>(offset)))
        fail("servo block at " + a[0] + ": " + HexBytes(bytes.data(), bytes.size()),
             HexBytes(servo->block.data() + offset, bytes.size()));
}

// Shared by `erased` and `flash`. Fails as an expectation when there is no servo or the servo has
// no bootloader.
const sim::SimBootloader& bootOf(Scene& s, const std::string& what) {
    sim::SimServo* servo = s.world.servo();
    if (!servo || !servo->boot) fail(what + " of a bootloader", "no servo with a bootloader");
    return *servo->boot;
}

void erased(Scene& s, const Args& a) {
    std::string want = "none";
    if (!(a.is(0, "none") && a.size() == 1)) {
        const auto bytes = a.hex(0);
        // Erase lines are given as byte pairs, so an odd count is a script error.
        if (bytes.size() % 2) a.bad("erase lines are pairs of bytes");
        want = HexBytes(bytes.data(), bytes.size());
    }
    std::string have;
    // Each erase line recorded by the bootloader is rendered and joined with blanks. No erase
    // lines gives "none".
    for (const auto& e : bootOf(s, "erased").erased())
        have += (have.empty() ? "" : " ") + HexBytes(e.data(), e.size());
    if (have.empty()) have = "none";
    if (have != want) fail("erased " + want, have);
}

void flash(Scene& s, const Args& a) {
    // "none" alone expects nothing written to flash at all.
    if (a.is(0, "none") && a.size() == 1) {
        const auto& boot = bootOf(s, "flash");
        if (!boot.flash().empty())
            fail("nothing written to flash",
                 std::to_string(boot.flash().size()) + " bytes written");
        return;
    }
    if (a.size() < 2) a.bad();
    std::string_view at = a[0];
    // The address is hexadecimal, with or without 0x, and at most 0xFFFF.
    if (at.size() > 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) at.remove_prefix(2);
    const auto parsed = ParseHex(at);
    if (!parsed || *parsed > 0xFFFF) a.bad("not a hexadecimal address: " + a[0]);
    const std::uint32_t address = *parsed;
    const auto bytes = a.hex(1);
    const auto& boot = bootOf(s, "flash");
    std::string have;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // An address never written shows as "--", so a gap fails the comparison.
        auto it = boot.flash().find(static_cast<std::uint16_t>(address + i));
        have +=
            (i ? " " : "") + (it == boot.flash().end() ? std::string("--") : HexByte(it->second));
    }
    const std::string want = HexBytes(bytes.data(), bytes.size());
    if (have != want) fail("flash at " + a[0] + ": " + want, have + " (-- not written)");
}

// ---- Files ----------------------------------------------------------------------------

void fileExpect(Scene& s, const Args& a) {
    if (a.size() < 2) a.bad();
    const std::string& name = a[0];
    // The name is turned into a path through the scene.
    const auto path = s.pathOf(name);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (a.is(1, "absent")) {
        a.needSize(2);
        if (exists)
            fail("no file " + name,
                 "a file of " + std::to_string(std::filesystem::file_size(path, ec)) + " bytes");
        return;
    }
    // The form is checked before the file is looked at, so a malformed line is always an error.
    const bool size = a.is(1, "size"), svc = a.is(1, "svc");
    long long wantSize = 0;
    std::vector<std::uint8_t> wantBytes;
    if (size) {
        a.needSize(3);
        wantSize = a.integer(2, 0);
    } else if (svc) {
        a.needSize(3);
        a.text(2);
    } else {
        wantBytes = a.hex(1);
    }
    if (!exists) fail("a file " + name, "no such file");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> have((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    if (size) {
        if (static_cast<long long>(have.size()) != wantSize)
            fail(name + " of " + a[2] + " bytes", std::to_string(have.size()) + " bytes");
        return;
    }
    // The file must be exactly kConfigFileSize bytes. Its plain text must begin with the given
    // text and be zero after it. Without key and iv in the settings, this is a script error.
    if (svc) {
        auto keys = ConfigFileKeysFrom(s.settings);
        if (!keys) throw Failure{"the settings file has no [files] key and iv", false};
        if (have.size() != kConfigFileSize)
            fail(name + " of " + std::to_string(kConfigFileSize) + " bytes",
                 std::to_string(have.size()) + " bytes");
        ConfigBlock block;
        std::copy(have.begin(), have.end(), block.begin());
        std::vector<std::uint8_t> plain(kConfigFileSize);
        TXAes aes;
        aes.AESDecBuf(block.data(), block.size(), plain.data(), keys->key.data(), keys->iv.data());
        const std::string& want = a[2];
        const bool ok = want.size() <= plain.size() &&
                        std::equal(want.begin(), want.end(), plain.begin()) &&
                        std::all_of(plain.begin() + static_cast<long>(want.size()), plain.end(),
                                    [](std::uint8_t b) { return b == 0; });
        if (!ok)
            fail(name + " decrypting to " + quote(want) + " and zeros",
                 quote(DecryptConfigText(block, keys->key, keys->iv)));
        return;
    }
    // An empty file is named as such instead of being shown as empty hex.
    if (have != wantBytes)
        fail(name + ": " + HexBytes(wantBytes.data(), wantBytes.size()),
             have.empty() ? std::string("an empty file") : HexBytes(have.data(), have.size()));
}

// ---- Dialogs and notices --------------------------------------------------------------

void dialog(Scene& s, const Args& a) {
    a.needSize(3);
    // Only "open filter N" or "save filter N" is accepted.
    if ((!a.is(0, "open") && !a.is(0, "save")) || !a.is(1, "filter")) a.bad();
    const auto want = a.integer(2);
    // Slot 0 holds the last open dialog and slot 1 the last save dialog. An empty slot means no
    // dialog of that kind was shown.
    const auto& have = s.dialogs.lastFilter[a.is(0, "open") ? 0 : 1];
    if (!have) fail(a[0] + " dialog with filter " + a[2], "no " + a[0] + " dialog shown");
    if (*have != want)
        fail(a[0] + " dialog with filter " + a[2], "filter " + std::to_string(*have));
}

void warning(Scene& s, const Args& a) {
    a.needSize(1);
    const std::string& want = a.text(0);
    // Only the most recent warning is compared. An empty text means no warning was shown.
    if (s.dialogs.lastWarning != want)
        fail("warning " + quote(want), s.dialogs.lastWarning.empty()
                                           ? std::string("no warning shown")
                                           : quote(s.dialogs.lastWarning));
}

void notice(Scene& s, const Args& a) {
    a.needSize(1);
    // Notices are checked in order from the cursor s.noticesChecked. "none" requires that all of
    // them have been checked.
    const auto& texts = s.notice.texts;
    if (a.is(0, "none")) {
        if (s.noticesChecked < texts.size())
            fail("no further notice", quote(texts[s.noticesChecked]));
        return;
    }
    const std::string& want = a.text(0);
    if (s.noticesChecked >= texts.size()) fail("notice " + quote(want), "no further notice");
    // The cursor advances before the comparison, so a mismatch still consumes the notice.
    const std::string have = texts[s.noticesChecked++];
    if (have != want) fail("notice " + quote(want), quote(have));
}

void answersNone(Scene& s, const Args& a) {
    a.needSize(1);
    if (!a.is(0, "none")) a.bad();
    // Every scripted dialog answer must have been used. The failure names the kind of dialog the
    // next unused answer was meant for.
    if (!s.dialogs.answers.empty())
        fail("every answer used",
             std::to_string(s.dialogs.answers.size()) + " left, the next for " +
                 ScriptedDialogs::kindName(s.dialogs.answers.front().kind) + " dialog");
}

void forgetAnswers(Scene& s, const Args& a) {
    a.needSize(0);
    // Drops the unused answers so that a later `expect answers none` holds.
    s.dialogs.answers.clear();
}

// A panel control marked as changed and not yet written.
void changed(Scene& s, const Args& a) {
    a.needSize(2);
    QWidget* w = s.widget(a[0]);
    if (!w) a.bad("no control named " + a[0]);
    const bool want = a.yesNo(1);
    // Reads the widget's dynamic "changed" property. A widget without that property counts as not
    // changed.
    const bool have = w->property("changed").toBool();
    if (have != want) fail(a[0] + " changed " + (want ? "yes" : "no"), have ? "yes" : "no");
}

// ---- Automatic backups ------------------------------------------------------------------

void backups(Scene& s, const Args& a) {
    a.needSize(1);
    const long long n = a.integer(0, 0);
    // Counts the entries ListBackups finds in the backup folder. On a mismatch, the failure lists
    // their file names.
    const auto list = ListBackups((s.folder / kBackupFolder).string());
    if (static_cast<long long>(list.size()) == n) return;
    std::string names;
    for (const auto& e : list)
        names += (names.empty() ? "" : ", ") + e.file;
    fail(a[0] + " backups",
         std::to_string(list.size()) + (names.empty() ? std::string{} : ": " + names));
}

// The newest backup of "NAME_FAMILY": its bytes, its bytes at an offset, or none at all.
void backup(Scene& s, const Args& a) {
    if (a.size() < 2) a.bad();
    const std::string& who = a.text(0);
    const auto list = ListBackups((s.folder / kBackupFolder).string());
    // Takes the first entry in ListBackups order whose "name_family", built from its name and
    // family number, equals the quoted text.
    const auto newest = std::find_if(list.begin(), list.end(), [&](const BackupEntry& e) {
        return e.name + "_" + std::to_string(e.family) == who;
    });
    if (a.is(1, "none")) {
        a.needSize(2);
        if (newest != list.end()) fail("no backup of " + who, newest->file);
        return;
    }
    const bool at = a.is(1, "at");
    // With `at`, the bytes after the offset are compared against that part of the file. Otherwise
    // the whole file must equal the bytes.
    const std::size_t offset = at ? static_cast<std::size_t>(a.integer(2, 0)) : 0;
    const auto want = a.hex(at ? 3 : 1);
    if (newest == list.end()) fail("a backup of " + who, "none");
    std::ifstream in(newest->path, std::ios::binary);
    const std::vector<std::uint8_t> have((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    if (at) {
        if (offset + want.size() > have.size() ||
            !std::equal(want.begin(), want.end(), have.begin() + static_cast<long>(offset)))
            fail(newest->file + " at " + a[2] + ": " + HexBytes(want.data(), want.size()),
                 offset >= have.size()
                     ? std::to_string(have.size()) + " bytes"
                     : HexBytes(have.data() + offset, std::min(want.size(), have.size() - offset)));
        return;
    }
    if (have != want)
        fail(newest->file + ": " + HexBytes(want.data(), want.size()),
             have.empty() ? std::string("an empty file") : HexBytes(have.data(), have.size()));
}

// The runner matches these names against a line's first words and shows the usage strings in
// errors and help.
const Command kCommands[] = {
    {"expect pane", "\"LINE\"...", pane},
    {"expect last", "\"LINE\"...", last},
    {"expect sent", "HEX... | none", sent},
    {"forget sent", "", forgetSent},
    {"expect label", "NAME \"TEXT\"", label},
    {"expect value", "NAME NUMBER", value},
    {"expect checked", "NAME yes|no", checked},
    {"expect changed", "NAME yes|no", changed},
    {"expect enabled", "NAME yes|no", enabled},
    {"expect visible", "NAME yes|no", visible},
    {"expect items", "NAME \"TEXT\"...", items},
    {"expect state", "FIELD VALUE", state},
    {"expect timer", "on|off", timer},
    {"expect page", "NAME", page},
    {"expect geometry", "NAME X Y W H", geometry},
    {"expect title", "\"TEXT\"", title},
    {"expect pauses", "MS... | none", pauses},
    {"forget pauses", "", forgetPauses},
    {"expect servo block", "OFFSET HEX...", servoBlock},
    {"expect flash", "ADDRESS HEX... | none", flash},
    {"expect erased", "HEX HEX... | none", erased},
    {"expect backup",
     "\"NAME_FAMILY\" HEX... | \"NAME_FAMILY\" at OFFSET HEX... | \"NAME_FAMILY\" none", backup},
    {"expect backups", "N", backups},
    {"expect file", "PATH HEX... | PATH size N | PATH absent | PATH svc \"TEXT\"", fileExpect},
    {"expect dialog", "open|save filter N", dialog},
    {"expect warning", "\"TEXT\"", warning},
    {"expect notice", "\"TEXT\" | none", notice},
    {"expect answers", "none", answersNone},
    {"forget answers", "", forgetAnswers},
};

} // namespace

// Hands out the whole table. The runner merges it with worldCommands().
std::span<const Command> expectations() {
    return kCommands;
}

} // namespace servo::scenario
