// The world around the program and the user's hand: the adapter, the servo and its
// bootloader, injected faults, files, dialog answers, the poll timer, clicks, typing and
// control changes.
#include "Commands.h"
#include "Scene.h"

#include "files/ConfigFile.h"
#include "firmware/FirmwareText.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace servo::scenario {
namespace {

// Ends the command with a Failure naming the missing setting and never returns.
[[noreturn]] void settingsLack(const std::string& what) {
    throw Failure{"the settings file has no " + what, false};
}

// ---- The adapter ----------------------------------------------------------------------

void adapterPlug(Scene& s, const Args& a) {
    // busy and other stand alone: needSize(1) refuses any word after them.
    if (a.is(0, "busy") || a.is(0, "other")) {
        a.needSize(1);
        if (a.is(0, "other")) {
            s.world.plugOtherDevice();
        } else {
            sim::AdapterOptions o;
            o.busy = true;
            s.world.plugAdapter(o);
        }
        return;
    }
    sim::AdapterOptions o;
    // Keywords are read with their values. config takes an optional second number unless the next
    // word is product, so `config 1 2 product "X"` gives config 1, configAfterWrite 2 and product
    // X.
    for (std::size_t i = 0; i < a.size();) {
        if (a.is(i, "product")) {
            o.product = a.text(i + 1);
            i += 2;
        } else if (a.is(i, "config")) {
            o.config = static_cast<std::uint8_t>(a.integer(i + 1, 0, 255));
            i += 2;
            if (i < a.size() && !a.is(i, "product"))
                o.configAfterWrite = static_cast<int>(a.integer(i++, 0, 255));
        } else {
            // i does not advance on this path, so the loop ends here only through a.bad.
            a.bad("unexpected " + quote(a[i]));
        }
    }
    s.world.plugAdapter(o);
}

void adapterUnplug(Scene& s, const Args& a) {
    a.needSize(0);
    // A false result from unplugAdapter means no adapter was plugged in.
    if (!s.world.unplugAdapter()) a.bad("there is no adapter to unplug");
}

// ---- The servo and its bootloader -----------------------------------------------------

sim::SimServo& servoOf(Scene& s, const Args& a) {
    sim::SimServo* servo = s.world.servo();
    if (!servo) a.bad("no servo is plugged in");
    return *servo;
}

sim::SimBootloader& bootOf(Scene& s, const Args& a) {
    sim::SimServo& servo = servoOf(s, a);
    if (!servo.boot) a.bad("the servo has no bootloader: the settings file lacks its patterns");
    return *servo.boot;
}

void servoPlug(Scene& s, const Args& a) {
    a.needSize(1);
    // The family is read as a number from 0 to FFFF and cast; plugServo refuses families it has no
    // servo for.
    const auto family = a.integer(0, 0, 0xFFFF);
    if (!s.world.plugServo(static_cast<ServoFamily>(family)))
        a.bad("no servo of family " + a[0] + ": 850, 855, 760 or 438");
}

void servoUnplug(Scene& s, const Args& a) {
    a.needSize(0);
    s.world.unplugServo();
}

void servoQuery(Scene& s, const Args& a) {
    // Exactly 4 hex bytes are required, and they overwrite the first four bytes of query.
    const auto bytes = a.hex(0, 4, 4);
    std::copy(bytes.begin(), bytes.end(), servoOf(s, a).query.begin());
}

void servoPoke(Scene& s, const Args& a) {
    if (!a.is(0, "block") && !a.is(0, "ident")) a.bad();
    sim::SimServo& servo = servoOf(s, a);
    const auto offset = static_cast<std::size_t>(a.integer(1, 0, 0xFFFF));
    const auto bytes = a.hex(2);
    const bool block = a.is(0, "block");
    std::uint8_t* target = block ? servo.block.data() : servo.ident.data();
    const std::size_t size = block ? servo.block.size() : servo.ident.size();
    // offset is at most FFFF, so the sum cannot overflow. For a 16-byte area, offset 14 with three
    // bytes gives 17 > 16 and is refused.
    if (offset + bytes.size() > size)
        a.bad("servo poke " + a[0] + " reaches past its " + std::to_string(size) + " bytes");
    std::copy(bytes.begin(), bytes.end(), target + offset);
}

void servoDefault(Scene& s, const Args& a) {
    // Exactly one hex byte is required.
    servoOf(s, a).defaultAnswer = a.hex(0, 1, 1)[0];
}

void servoBoot(Scene& s, const Args& a) {
    const std::string& version = a.text(0);
    // The length is checked before bootOf, so a bad version is reported even when there is no
    // servo.
    if (version.size() != 4) a.bad("the version has 4 characters");
    const auto identity = a.hex(1, 2, 2);
    auto& boot = bootOf(s, a);
    boot.setVersion(version);
    boot.setIdentity(identity[0], identity[1]);
}

void servoNack(Scene& s, const Args& a) {
    a.needSize(1);
    // The frame number must be between 1 and 2^20.
    bootOf(s, a).nackFrame(static_cast<int>(a.integer(0, 1, 1 << 20)));
}

// ---- Reports and faults ---------------------------------------------------------------

void reply(Scene& s, const Args& a) {
    // Between 1 and kReportSize bytes are copied; r{} leaves the rest of the report zero.
    const auto bytes = a.hex(0, 1, kReportSize);
    ReportBytes r{};
    std::copy(bytes.begin(), bytes.end(), r.begin());
    s.world.queueReply(r);
}

void failWrite(Scene& s, const Args& a) {
    a.needSize(0, 1);
    // With no count word, the default of 1 passed here is used, so a bare `fail write` fails one
    // write.
    s.world.failWrites(a.count(0, 1));
}

void failRead(Scene& s, const Args& a) {
    a.needSize(0, 1);
    s.world.failReads(a.count(0, 1));
}

void hang(Scene& s, const Args& a) {
    a.needSize(0);
    s.world.hangNextRead();
}

void faultAt(Scene& s, const Args& a) {
    using F = sim::SimWorld::Fault;
    // The fault word (word 1) is looked up in this table by a linear search.
    static const std::pair<const char*, F> kinds[] = {{"write", F::Write},   {"read", F::Read},
                                                      {"refuse", F::Refuse}, {"error", F::Error},
                                                      {"hang", F::Hang},     {"unplug", F::Unplug}};
    a.needSize(2);
    // n is at least 1 and fits an int, so the cast below keeps its value.
    const auto n = a.integer(0, 1, std::numeric_limits<int>::max());
    const auto* kind = std::find_if(std::begin(kinds), std::end(kinds),
                                    [&](const auto& k) { return a.is(1, k.first); });
    if (kind == std::end(kinds)) a.bad("unknown fault: " + a[1]);
    s.world.faultAt(static_cast<int>(n), kind->second);
}

// ---- Files ----------------------------------------------------------------------------

std::vector<std::uint8_t> firmwareFile(Scene& s, const std::string& text) {
    // The fill byte comes from [firmware] key_fill; without it the file cannot be packed.
    auto fill = s.settings.byte("firmware", "key_fill");
    if (!fill) settingsLack("[firmware] key_fill");
    std::vector<std::uint8_t> bytes;
    if (!PackFirmwareText(text, *fill, bytes))
        throw Failure{"cannot pack the firmware text", false};
    return bytes;
}

void file(Scene& s, const Args& a) {
    if (a.size() < 2) a.bad();
    std::vector<std::uint8_t> bytes;
    // The branches are tried in order. For sfw, an unquoted word 2 is read as hex bytes; otherwise
    // it is read as a quoted text.
    if (a.is(1, "svc")) {
        a.needSize(3);
        auto keys = ConfigFileKeysFrom(s.settings);
        if (!keys) settingsLack("[files] key and iv");
        const ConfigBlock block = EncryptConfigText(a.text(2), keys->key, keys->iv);
        bytes.assign(block.begin(), block.end());
    } else if (a.is(1, "sfw") && a.size() >= 3 && !a.quoted(2)) {
        // The plain text as bytes, for texts with bytes that quotes cannot carry (NUL, tab).
        const auto plain = a.hex(2);
        bytes = firmwareFile(s, std::string(plain.begin(), plain.end()));
    } else if (a.is(1, "sfw")) {
        bytes = firmwareFile(s, a.text(2));
        if (a.size() != 3) {
            a.needSize(5);
            if (!a.is(3, "cut")) a.bad("unexpected " + quote(a[3]));
            const auto cut = static_cast<std::size_t>(a.integer(4, 0));
            // The cut is clamped to the file's length: cut 10 on a 6-byte file leaves it empty.
            bytes.resize(bytes.size() - std::min(bytes.size(), cut));
        }
    } else if (a.is(1, "size")) {
        a.needSize(3);
        // The file holds N zero bytes, with N from 0 to 2^24.
        bytes.assign(static_cast<std::size_t>(a.integer(2, 0, 1 << 24)), 0);
    } else if (a.size() == 2 && a.quoted(1) && a[1].empty()) {
        // file PATH "" makes an empty file
    } else {
        // Any other form is read as hex bytes starting at word 1.
        bytes = a.hex(1);
    }
    // trunc replaces an existing file. The stream state is checked only after writing, so both a
    // failed open and a failed write end in the same error.
    std::ofstream out(s.pathOf(a[0]), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    if (!out) a.bad("cannot create " + a[0]);
}

void folder(Scene& s, const Args& a) {
    a.needSize(1);
    std::error_code ec;
    // An existing folder is no error; only a real failure sets ec.
    std::filesystem::create_directories(s.pathOf(a[0]), ec);
    if (ec) a.bad("cannot create the folder " + a[0]);
}

// ---- Dialog answers -------------------------------------------------------------------

// The end of an answer, from word `next`: [ticks N] [unplug].
void queueAnswer(Scene& s, const Args& a, ScriptedDialogs::Answer answer, std::size_t next) {
    // ticks must come before unplug: `unplug ticks 2` stops at the unplug and then refuses "ticks"
    // as unexpected.
    if (a.is(next, "ticks")) {
        // A default of -1 marks a missing or negative count, so `ticks` alone is refused.
        answer.ticks = a.count(next + 1, -1);
        if (answer.ticks < 0) a.bad("ticks takes a count");
        next += 2;
    }
    if (a.is(next, "unplug")) {
        answer.unplug = true;
        ++next;
    }
    if (next < a.size()) a.bad("unexpected " + quote(a[next]));
    s.dialogs.answers.push_back(answer);
}

void answerFile(Scene& s, const Args& a, ScriptedDialogs::Kind kind) {
    if (a.size() < 1) a.bad();
    ScriptedDialogs::Answer answer{};
    answer.kind = kind;
    // The path goes through pathOf, as in the file command, so an answer and a created file name
    // the same place. cancel leaves path empty.
    if (!a.is(0, "cancel")) answer.path = s.pathOf(a[0]).string();
    queueAnswer(s, a, answer, 1);
}

void answerOpen(Scene& s, const Args& a) {
    answerFile(s, a, ScriptedDialogs::Kind::Open);
}

void answerSave(Scene& s, const Args& a) {
    answerFile(s, a, ScriptedDialogs::Kind::Save);
}

// A yes or no for the next question of the kind.
void answerYesNo(Scene& s, const Args& a, ScriptedDialogs::Kind kind) {
    ScriptedDialogs::Answer answer{};
    answer.kind = kind;
    answer.yes = a.yesNo(0);
    queueAnswer(s, a, answer, 1);
}

void answerWarning(Scene& s, const Args& a) {
    answerYesNo(s, a, ScriptedDialogs::Kind::Warning);
}

void answerExit(Scene& s, const Args& a) {
    answerYesNo(s, a, ScriptedDialogs::Kind::Exit);
}

void answersLoose(Scene& s, const Args& a) {
    a.needSize(0);
    // No command clears this, so it holds for the rest of the scenario.
    s.dialogs.loose = true;
}

// ---- The user and the clock -----------------------------------------------------------

void tick(Scene& s, const Args& a) {
    a.needSize(0, 1);
    // The count defaults to 1, and s.tick runs that many times.
    for (int i = a.count(0, 1); i > 0; --i)
        s.tick();
}

void type(Scene& s, const Args& a) {
    a.needSize(1);
    s.form->typeIntoPane(QString::fromStdString(a.text(0)));
}

void click(Scene& s, const Args& a) {
    a.needSize(1, 2);
    // The only second word allowed is shift, and the click is passed shift = true exactly when it
    // is present.
    if (a.size() == 2 && !a.is(1, "shift")) a.bad("unexpected " + quote(a[1]));
    if (!s.form->click(QString::fromStdString(a[0]), a.size() == 2))
        a.bad("no such button: " + a[0]);
}

void set(Scene& s, const Args& a) {
    a.needSize(2);
    // on and off are 1 and 0; any other value must parse as a number.
    double v = 0;
    if (a.is(1, "on"))
        v = 1;
    else if (a.is(1, "off"))
        v = 0;
    else if (auto n = parseReal(a[1]))
        v = *n;
    else
        a.bad("set takes a number, on or off: " + a[1]);
    using R = PanelModel::UserResult;
    // Unknown and NotSettable fail the command. Every other result passes, including a value that
    // a disabled or hidden control ignored.
    switch (s.form->programmer().panel().userSet(a[0], v)) {
    case R::Unknown:
        a.bad("no control named " + a[0]);
    case R::NotSettable:
        a.bad(a[0] + " is not a control the user can change");
    default:
        break; // done, or ignored by a disabled or hidden control
    }
}

// Each entry pairs the command's leading words with its argument pattern and its handler.
const Command kCommands[] = {
    {"adapter plug", "[product \"TEXT\"] [config N [M]] | busy | other", adapterPlug},
    {"adapter unplug", "", adapterUnplug},
    {"servo plug", "FAMILY", servoPlug},
    {"servo unplug", "", servoUnplug},
    {"servo query", "HEX...", servoQuery},
    {"servo poke", "block|ident OFFSET HEX...", servoPoke},
    {"servo default", "HEX", servoDefault},
    {"servo boot", "\"VVVV\" HEX HEX", servoBoot},
    {"servo nack", "N", servoNack},
    {"reply", "HEX...", reply},
    {"fail write", "[N]", failWrite},
    {"fail read", "[N]", failRead},
    {"hang", "", hang},
    {"fault at", "N write|read|refuse|error|hang|unplug", faultAt},
    {"file",
     "PATH HEX... | PATH sfw \"TEXT\" [cut N] | PATH sfw HEX... | PATH svc \"TEXT\" | PATH size N "
     "| PATH \"\"",
     file},
    {"folder", "PATH", folder},
    {"answer open", "PATH|cancel [ticks N] [unplug]", answerOpen},
    {"answer save", "PATH|cancel [ticks N] [unplug]", answerSave},
    {"answer warning", "yes|no [ticks N] [unplug]", answerWarning},
    {"answer exit", "yes|no [ticks N] [unplug]", answerExit},
    {"answers loose", "", answersLoose},
    {"tick", "[N]", tick},
    {"type", "\"TEXT\"", type},
    {"click", "read|write|open|save|upf|default|exit [shift]", click},
    {"set", "NAME NUMBER|on|off", set},
};

} // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const Command> worldCommands() {
    return kCommands;
}

} // namespace servo::scenario
