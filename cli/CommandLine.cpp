/*
 * Turns the command-line arguments into a checked CliRequest, or into help, version text or a
 * usage error with its exit code. A static table gives each command's name, argument counts, help
 * texts and the keys of its own options; optionFor turns a key into its QCommandLineOption, built
 * afresh on each call. parse reads the arguments twice: first with every option any command knows,
 * only to find the command word (or two words for the preset, ir and eeprom groups), then with the
 * global options and that command's own, so an option of another command is refused. mainHelp and
 * commandHelp draw on the same table and on Qt's option listing.
 */
#include "CommandLine.h"

#include "ExitCode.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// --- the options -------------------------------------------------------

QCommandLineOption portOption()
{
    // parse reads every value of a repeated --port with values(), in the order given.
    return QCommandLineOption(QStringLiteral("port"),
        QStringLiteral("Use the pedal on this serial port (a bridge's /dev/ttyUSBn, or the "
                       "pseudo-terminal of strellx-pedal-sim). Repeatable."),
        QStringLiteral("PATH"));
}
QCommandLineOption serialOption()
{
    // Unlike --port this may appear once only; parse refuses a second value.
    return QCommandLineOption(QStringLiteral("serial"),
        QStringLiteral("Use the bridge with this serial number (see strellx ports)."), QStringLiteral("NUMBER"));
}
QCommandLineOption simulateOption()
{
    return QCommandLineOption(
        QStringLiteral("simulate"), QStringLiteral("Use the simulated pedal inside this program, in simulated time."));
}
QCommandLineOption simStateOption()
{
    return QCommandLineOption(QStringLiteral("sim-state"),
        QStringLiteral("With --simulate: start the simulated pedal from this file when it "
                       "exists, and save its state there at the end."),
        QStringLiteral("FILE"));
}
QCommandLineOption quietOption()
{
    // parse refuses it together with --verbose.
    return QCommandLineOption({ QStringLiteral("q"), QStringLiteral("quiet") },
        QStringLiteral("No notes and no progress bar; a failure's reason is still printed."));
}
QCommandLineOption verboseOption()
{
    return QCommandLineOption({ QStringLiteral("v"), QStringLiteral("verbose") },
        QStringLiteral("Print the diagnostic log (the debug console's lines) on standard "
                       "error."));
}
QCommandLineOption helpOption()
{
    // Registered as an ordinary option; parse checks it itself and prints the main help or the
    // help of the command given.
    return QCommandLineOption({ QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Describe the program, or the command given, and exit."));
}
QCommandLineOption versionOption()
{
    return QCommandLineOption(QStringLiteral("version"), QStringLiteral("Print the program's version and exit."));
}
QCommandLineOption yesOption()
{
    // Only commands whose table entry lists Yes accept it; for the others the request's yes flag
    // stays false.
    return QCommandLineOption({ QStringLiteral("y"), QStringLiteral("yes") },
        QStringLiteral("Go ahead with what this overwrites; without it the command says what "
                       "that would be and does nothing."));
}
QCommandLineOption jsonOption()
{
    return QCommandLineOption(QStringLiteral("json"), QStringLiteral("Print the settings as JSON."));
}
QCommandLineOption bankOption()
{
    // parseBank turns both forms of the value into 0..2.
    return QCommandLineOption(QStringLiteral("bank"),
        QStringLiteral("Upload into FX bank N (1, 2, 3, or I, II, III) instead of as the "
                       "current effect."),
        QStringLiteral("N"));
}
QCommandLineOption effectOption()
{
    return QCommandLineOption(QStringLiteral("effect"),
        QStringLiteral("The impulse-response effect to merge the WAV file into (default: the "
                       "one the pedal holds)."),
        QStringLiteral("NAME"));
}
QCommandLineOption addressOption()
{
    // parse accepts 50 or 51, with or without a 0x prefix.
    return QCommandLineOption(QStringLiteral("address"),
        QStringLiteral("The EEPROM: 50 (the pedal's settings and its current effect) or 51 "
                       "(the effects of the FX banks); default 50."),
        QStringLiteral("ADDR"));
}
QCommandLineOption numberOption()
{
    // Required with a firmware FILE and refused with a FIRMWARE_N name.
    return QCommandLineOption(QStringLiteral("number"),
        QStringLiteral("With a FILE: the firmware number (1 to 4) recorded beside it, which "
                       "the pedal reports afterwards."),
        QStringLiteral("N"));
}
QCommandLineOption bootloaderOption()
{
    return QCommandLineOption(QStringLiteral("bootloader"),
        QStringLiteral("The pedal is in its bootloader already (B2 held at power-up, or a "
                       "flash that did not finish)."));
}

// Options every command accepts; every parser and both help texts add them.
QList<QCommandLineOption> globalOptions()
{
    return { portOption(), serialOption(), simulateOption(), simStateOption(), quietOption(), verboseOption(),
        helpOption(), versionOption() };
}

// --- the commands ------------------------------------------------------

enum OptionKey { Yes, Json, Bank, Effect, Address, Number, Bootloader };

// One row of the command table: the name as typed (two words for a group), the usage text of its
// arguments, the range of positional arguments, the help texts and the command options it accepts.
struct CommandEntry
{
    CliRequest::Command command;
    QString name;
    QString arguments; // as the usage line shows them
    // Checked against the words left after the command's own word or words; flash takes 0 or 1,
    // the others an exact count.
    int minArguments;
    int maxArguments;
    QString summary;
    QString description;
    QList<OptionKey> options;
};

// Built once, on the first call, as a function-local static; findCommand hands out pointers into
// it that stay valid to the end of the program.
const QList<CommandEntry> &commands()
{
    using C = CliRequest::Command;
    static const QList<CommandEntry> list = {
        { C::Ports, QStringLiteral("ports"), QString(), 0, 0,
            QStringLiteral("List the attached bridges and the ports given."),
            QStringLiteral("Lists the attached USB bridges (FTDI, vendor 0403), each port given with --port and, with "
                           "--simulate, the simulated pedal: serial number and description, one per line. Exits with 3 "
                           "when there is none."),
            {} },
        { C::Identify, QStringLiteral("identify"), QString(), 0, 0,
            QStringLiteral("Which effect the pedal holds, its version, the firmware."),
            QStringLiteral("Asks the pedal which effect it holds. Prints the effect's number, name and version and the "
                           "pedal's firmware version, one \"key: value\" line each."),
            {} },
        { C::Settings, QStringLiteral("settings"), QString(), 0, 0,
            QStringLiteral("The pedal's settings: values, assignments, LEDs, mode, MIDI."),
            QStringLiteral("Reads the settings of the effect the pedal holds: each parameter's value (as `set` takes "
                           "it), its assignment to a control of the pedal and its reverse flag, the readback LEDs, the "
                           "footswitch functions, the mode (preset or FX bank) and the MIDI channel."),
            { Json } },
        { C::Set, QStringLiteral("set"), QStringLiteral("ADDRESS VALUE"), 2, 2,
            QStringLiteral("Change one parameter of the effect the pedal holds."),
            QStringLiteral("Changes one parameter, as moving its control in the parameter window does; the pedal plays "
                           "the new value at once (it keeps it when its settings are stored). ADDRESS is the "
                           "parameter's address in hexadecimal, 0x01F8 or 01F8 (see strellx settings). VALUE is a "
                           "knob's position 0 to 1023, a switch's or a push button's 0/1 (or off/on), or a selector's "
                           "position counted from 0 (or its text)."),
            {} },
        { C::Upload, QStringLiteral("upload"), QStringLiteral("EFFECT"), 1, 1,
            QStringLiteral("Upload an effect of the catalogue."),
            QStringLiteral("Uploads an effect of the catalogue to the pedal, as its current effect or with --bank into "
                           "an FX bank, and waits for the pedal to confirm it. EFFECT is the effect's name (\"Analog "
                           "Delay\", any case, _ for a space) or number (see strellx catalogue). This replaces the "
                           "effect there and its settings: it needs --yes."),
            { Bank, Yes } },
        { C::PresetSave, QStringLiteral("preset save"), QStringLiteral("FILE"), 1, 1,
            QStringLiteral("Save the stored effect's settings to a preset file."),
            QStringLiteral("Reads the settings of the effect the pedal holds and writes them to a preset file, as "
                           "\"Save Configuration\" does (.txt is added to a name without it). An existing file is "
                           "replaced only with --yes."),
            { Yes } },
        { C::PresetLoad, QStringLiteral("preset load"), QStringLiteral("FILE"), 1, 1,
            QStringLiteral("Load a preset file into the stored effect."),
            QStringLiteral("Sets the values and reverse flags of a preset file on the effect the pedal holds, as "
                           "\"Load Configuration\" does; the file must have been saved for that effect and version."),
            {} },
        { C::IrLoad, QStringLiteral("ir load"), QStringLiteral("WAV"), 1, 1,
            QStringLiteral("Merge an impulse response into its effect and upload it."),
            QStringLiteral(
                "Merges the first samples of a WAV file into an impulse-response effect of the catalogue "
                "and uploads the result, as \"Load IR\" and \"Upload Selected Effect\" do. This replaces the "
                "effect on the pedal: it needs --yes."),
            { Effect, Bank, Yes } },
        { C::EepromRead, QStringLiteral("eeprom read"), QStringLiteral("FILE"), 1, 1,
            QStringLiteral("Write the content of one of the pedal's EEPROMs to a file."),
            QStringLiteral(
                "Has the pedal send the content of one of its two EEPROMs and writes it to FILE as the debug "
                "console shows it: 16,384 lines \"INDEX: XX\". An existing file is replaced only with "
                "--yes."),
            { Address, Yes } },
        { C::EepromErase, QStringLiteral("eeprom erase"), QString(), 0, 0,
            QStringLiteral("Erase one of the pedal's EEPROMs."),
            QStringLiteral("Erases one of the pedal's EEPROMs, then reads it back to check that every byte is FF. "
                           "Erasing 50 loses the pedal's settings and its current effect, 51 the effects of the FX "
                           "banks: it needs --yes."),
            { Address, Yes } },
        { C::Flash, QStringLiteral("flash"), QStringLiteral("[FIRMWARE_N | FILE]"), 0, 1,
            QStringLiteral("Write a firmware into the pedal through its bootloader."),
            QStringLiteral("Brings the pedal into its bootloader (keep B2 (SAVE) pressed while the command starts), "
                           "writes the firmware, checks it by reading it back and starts it. FIRMWARE_1 to FIRMWARE_4 "
                           "are the images the editor carries (default FIRMWARE_4); a FILE needs --number. A pedal "
                           "that is in its bootloader already is flashed with --bootloader. This replaces the pedal's "
                           "firmware: it needs --yes."),
            { Number, Bootloader, Yes } },
        { C::Catalogue, QStringLiteral("catalogue"), QString(), 0, 0,
            QStringLiteral("List the categories and the effects in them."),
            QStringLiteral("Lists the effect categories and, under each, the number and name of its effects."), {} },
    };
    return list;
}

// Each call builds a new option object, so the same option can be added to several parsers.
QCommandLineOption optionFor(OptionKey key)
{
    switch (key) {
    case Yes:
        return yesOption();
    case Json:
        return jsonOption();
    case Bank:
        return bankOption();
    case Effect:
        return effectOption();
    case Address:
        return addressOption();
    case Number:
        return numberOption();
    case Bootloader:
        return bootloaderOption();
    }
    // Reached only for a value outside the enumeration; the yes option is returned then.
    return yesOption();
}

// Exact, case-sensitive comparison with the table's names: a group needs its action, so "eeprom
// read" is found and "eeprom" alone gives null.
const CommandEntry *findCommand(const QString &name)
{
    for (const CommandEntry &entry : commands()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// The first words of the two-word commands; parse joins the next word to them before looking the
// command up.
bool isGroup(const QString &word)
{
    return word == QLatin1String("preset") || word == QLatin1String("ir") || word == QLatin1String("eeprom");
}

// The application name set on the application object, used in every usage line and message.
QString program()
{
    return QCoreApplication::applicationName();
}

// The option list of a parser's help (without Qt's own usage line).
QString optionsSection(QCommandLineParser &parser)
{
    // Empty when Qt's help text has no "Options:" heading.
    const QString text = parser.helpText();
    const qsizetype at = text.indexOf(QStringLiteral("Options:"));
    return at < 0 ? QString() : text.mid(at);
}

// Words filled into lines of at most `width` characters.
QString wrapped(const QString &text, int width = 79)
{
    QString result;
    QString line;
    // Greedy fill: a word goes on the current line unless line, space and word together exceed the
    // width. E.g. width 10 and "abcd efgh ij": "abcd efgh" is 9, adding " ij" would make 12, so
    // "ij" starts the next line. A word longer than the width stands alone on its line.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            result += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last line is always added with its newline, so an empty text gives a single newline.
    return result + line + QLatin1Char('\n');
}

// ParseAsOptions keeps options after positional arguments parsed as options, so "set 01F8 5 --port
// PATH" and "--port PATH set 01F8 5" read alike.
QCommandLineParser::OptionsAfterPositionalArgumentsMode anywhere()
{
    return QCommandLineParser::ParseAsOptions;
}

// A usage error carries ExitCode::Usage and a one-line message prefixed with the program's name;
// no request is filled in.
CommandLine::Outcome usageError(const QString &text)
{
    CommandLine::Outcome outcome;
    outcome.exitCode = ExitCode::Usage;
    outcome.error = program() + QStringLiteral(": ") + text + QLatin1Char('\n');
    return outcome;
}

// Help and version text end the run with ExitCode::Ok and nothing to carry out.
CommandLine::Outcome printed(const QString &text)
{
    CommandLine::Outcome outcome;
    outcome.exitCode = ExitCode::Ok;
    outcome.output = text;
    return outcome;
}

std::optional<int> parseBank(const QString &text)
{
    // Roman numerals are tried first, after trimming and upper-casing, then decimal 1 to 3. E.g. "
    // ii " becomes "II" and gives 1; "3" gives 2; "0", "4" and "IV" give nullopt.
    const QString t = text.trimmed().toUpper();
    const QStringList roman = { QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III") };
    if (roman.contains(t))
        return int(roman.indexOf(t));
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok && n >= 1 && n <= 3)
        return n - 1;
    return std::nullopt;
}

std::optional<quint16> parseAddress(const QString &text)
{
    // At most four hex digits with an optional 0x or 0X, so every match fits in a quint16. E.g.
    // "0x1F8" gives 0x01F8 (504); "12345" and "0x" do not match.
    static const QRegularExpression form(QStringLiteral("^(0[xX])?([0-9A-Fa-f]{1,4})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern already guarantees valid hex digits, so the conversion's success flag is not
    // needed.
    return quint16(match.captured(2).toUInt(nullptr, 16));
}

} // namespace

// Lists every command of the table with its summary, then the global options in Qt's format, then
// the notes on choosing the pedal, the output streams and the exit status.
QString CommandLine::mainHelp()
{
    QCommandLineParser parser;
    parser.addOptions(globalOptions());
    QString text = QStringLiteral("Usage: %1 [options] COMMAND [ARGUMENTS]\n"
                                  "The Strell X pedal's operations from the command line, on the same core as the "
                                  "Strell X Editor.\n\nCommands:\n")
                       .arg(program());
    for (const CommandEntry &entry : commands()) {
        // Trimming drops the trailing space of a command without arguments, e.g. "ports " becomes
        // "ports".
        const QString usage = (entry.name + QLatin1Char(' ') + entry.arguments).trimmed();
        // A negative field width pads on the right, so each usage is left-aligned in 26 columns
        // before its summary.
        text += QStringLiteral("  %1  %2\n").arg(usage, -26).arg(entry.summary);
    }
    text += QLatin1Char('\n') + optionsSection(parser) + QLatin1Char('\n');
    text += wrapped(QStringLiteral("Without --port, --serial or --simulate the one attached bridge is used; with "
                                   "several attached, --serial chooses."));
    text += wrapped(QStringLiteral("Results go to standard output; notes, progress and the reason of a failure to "
                                   "standard error."));
    text += wrapped(QStringLiteral("Exit status: 0 done; 1 the pedal refused or did not answer; 2 bad usage; 3 no "
                                   "pedal, or more than one."));
    text += wrapped(QStringLiteral("\"%1 COMMAND --help\" describes a command.").arg(program()));
    return text;
}

// Returns an empty string for an unknown name, which parse takes as the sign of an unknown
// command; the command's own options are listed before the global ones.
QString CommandLine::commandHelp(const QString &command)
{
    const CommandEntry *entry = findCommand(command);
    if (!entry)
        return QString();
    QCommandLineParser parser;
    for (OptionKey key : entry->options)
        parser.addOption(optionFor(key));
    parser.addOptions(globalOptions());
    // Trimming drops the trailing space left when the command takes no arguments.
    const QString usage = QStringLiteral("%1 %2 [options] %3").arg(program(), entry->name, entry->arguments).trimmed();
    return QStringLiteral("Usage: ") + usage + QLatin1Char('\n') + wrapped(entry->description) + QLatin1Char('\n')
        + optionsSection(parser);
}

// Both passes read the same list, which must start with the program's name, as
// QCommandLineParser::parse skips the first entry.
CommandLine::Outcome CommandLine::parse(const QStringList &arguments)
{
    // First every option any command knows, to find the command among the
    // arguments wherever the options stand.
    QCommandLineParser any;
    any.setOptionsAfterPositionalArgumentsMode(anywhere());
    any.addOptions(globalOptions());
    for (OptionKey key : { Yes, Json, Bank, Effect, Address, Number, Bootloader })
        any.addOption(optionFor(key));
    // An option that no command knows, or one missing its value, fails here.
    if (!any.parse(arguments))
        return usageError(any.errorText() + QStringLiteral(" See %1 --help.").arg(program()));

    QStringList words = any.positionalArguments();
    const bool help = any.isSet(QStringLiteral("help"));
    // Checked before help and before any command is looked up, so --version wins over both and
    // needs no command.
    if (any.isSet(QStringLiteral("version")))
        return printed(QStringLiteral("%1 %2\n").arg(program(), QCoreApplication::applicationVersion()));
    // "help" as the first word works like --help: alone it gives the main help, "help preset save"
    // the help of that command; words after the second are ignored.
    if (!words.isEmpty() && words.first() == QLatin1String("help")) {
        words.removeFirst();
        if (words.isEmpty())
            return printed(mainHelp());
        // A group word takes the next word with it; "help preset" with nothing after looks up
        // "preset", which is not in the table, and is answered as an unknown command.
        const QString name
            = isGroup(words.first()) && words.size() > 1 ? words.mid(0, 2).join(QLatin1Char(' ')) : words.first();
        const QString text = commandHelp(name);
        if (text.isEmpty())
            return usageError(QStringLiteral("unknown command \"%1\". See %2 --help.").arg(name, program()));
        return printed(text);
    }
    if (words.isEmpty()) {
        if (help)
            return printed(mainHelp());
        return usageError(QStringLiteral("no command given. See %1 --help.").arg(program()));
    }

    QString name = words.takeFirst();
    // A group needs its action word; with --help and no action, the help of one action is shown:
    // "eeprom read" for eeprom, the load action for preset and ir.
    if (isGroup(name)) {
        if (words.isEmpty()) {
            if (help)
                return printed(commandHelp(name + QStringLiteral(" ")
                    + (name == QLatin1String("eeprom") ? QStringLiteral("read") : QStringLiteral("load"))));
            return usageError(QStringLiteral("\"%1\" needs an action: %2. See %3 --help.")
                                  .arg(name,
                                      name == QLatin1String("preset")   ? QStringLiteral("save FILE or load FILE")
                                          : name == QLatin1String("ir") ? QStringLiteral("load WAV")
                                                                        : QStringLiteral("read FILE or erase"),
                                      program()));
        }
        // E.g. "preset" and "save" become "preset save"; an unknown action such as "preset foo"
        // fails the lookup below.
        name += QLatin1Char(' ') + words.takeFirst();
    }
    const CommandEntry *entry = findCommand(name);
    if (!entry)
        return usageError(QStringLiteral("unknown command \"%1\". See %2 --help.").arg(name, program()));
    // Help is answered before the second pass, so an option the command does not take does not
    // stop its help.
    if (help)
        return printed(commandHelp(name));

    // Then the command's own options: any other is refused.
    QCommandLineParser own;
    own.setOptionsAfterPositionalArgumentsMode(anywhere());
    own.addOptions(globalOptions());
    for (OptionKey key : entry->options)
        own.addOption(optionFor(key));
    // Now an option of another command, e.g. --json with set, is refused, with the command's name
    // in front of Qt's error text.
    if (!own.parse(arguments))
        return usageError(QStringLiteral("%1: ").arg(name) + own.errorText()
            + QStringLiteral(" See %1 %2 --help.").arg(program(), name));
    // The command words have been taken from the list, so only the command's own arguments are
    // counted. E.g. "set 01F8" leaves one word against a minimum of 2 and is refused.
    if (words.size() < entry->minArguments || words.size() > entry->maxArguments) {
        return usageError(QStringLiteral("%1 takes %2. See %3 %1 --help.")
                              .arg(name,
                                  entry->arguments.isEmpty() ? QStringLiteral("no arguments")
                                                             : QStringLiteral("the arguments ") + entry->arguments,
                                  program()));
    }

    CliRequest r;
    r.command = entry->command;
    r.commandName = name;
    r.ports = own.values(QStringLiteral("port"));
    const QStringList serials = own.values(QStringLiteral("serial"));
    if (serials.size() > 1)
        return usageError(QStringLiteral("--serial can be given once"));
    r.serial = serials.value(0);
    r.simulate = own.isSet(QStringLiteral("simulate"));
    r.simState = own.value(QStringLiteral("sim-state"));
    if (!r.simState.isEmpty() && !r.simulate)
        return usageError(QStringLiteral("--sim-state goes with --simulate"));
    r.quiet = own.isSet(QStringLiteral("quiet"));
    r.verbose = own.isSet(QStringLiteral("verbose"));
    if (r.quiet && r.verbose)
        return usageError(QStringLiteral("--quiet and --verbose exclude each other"));
    // The contains checks keep the queries to options this parser was given; for a command without
    // them the flags stay false.
    r.yes = entry->options.contains(Yes) && own.isSet(QStringLiteral("yes"));
    r.json = entry->options.contains(Json) && own.isSet(QStringLiteral("json"));

    // Without --bank the request keeps -1, the current effect.
    if (entry->options.contains(Bank) && own.isSet(QStringLiteral("bank"))) {
        const std::optional<int> bank = parseBank(own.value(QStringLiteral("bank")));
        if (!bank)
            return usageError(QStringLiteral("--bank takes 1, 2 or 3 (I, II or III), not \"%1\"")
                                  .arg(own.value(QStringLiteral("bank"))));
        r.bank = *bank;
    }
    if (entry->options.contains(Address) && own.isSet(QStringLiteral("address"))) {
        // Trimmed and stripped of a 0x or 0X prefix before the check, so " 0x51 " is taken as 51
        // while "051" is refused; the message quotes the value as typed.
        r.eepromAddress = own.value(QStringLiteral("address")).trimmed();
        if (r.eepromAddress.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            r.eepromAddress = r.eepromAddress.mid(2);
        if (r.eepromAddress != QLatin1String("50") && r.eepromAddress != QLatin1String("51"))
            return usageError(
                QStringLiteral("--address takes 50 or 51, not \"%1\"").arg(own.value(QStringLiteral("address"))));
    }
    // Empty when not given.
    if (entry->options.contains(Effect))
        r.effect = own.value(QStringLiteral("effect"));
    if (entry->options.contains(Bootloader))
        r.bootloader = own.isSet(QStringLiteral("bootloader"));

    switch (r.command) {
    case CliRequest::Command::Set: {
        // words holds exactly two entries here, as the count check above allows nothing else for
        // set.
        const std::optional<quint16> address = parseAddress(words.at(0));
        if (!address)
            return usageError(
                QStringLiteral("ADDRESS is hexadecimal, e.g. 0x01F8 or 01F8, not \"%1\"").arg(words.at(0)));
        r.address = *address;
        r.value = words.at(1);
        break;
    }
    case CliRequest::Command::Upload:
        // The positional EFFECT; upload's option list has no Effect, so no --effect value is
        // replaced here.
        r.effect = words.at(0);
        break;
    case CliRequest::Command::PresetSave:
    case CliRequest::Command::PresetLoad:
    case CliRequest::Command::IrLoad:
    case CliRequest::Command::EepromRead:
        r.file = words.at(0);
        break;
    case CliRequest::Command::Flash: {
        // Matches firmware1 to firmware4, with or without the underscore, in any case;
        // "firmware_5" does not match and is taken as a FILE, which then needs --number.
        static const QRegularExpression resource(
            QStringLiteral("^firmware_?([1-4])$"), QRegularExpression::CaseInsensitiveOption);
        // Without an argument the default FIRMWARE_4 is used.
        const QString what = words.value(0, QStringLiteral("FIRMWARE_4"));
        const QRegularExpressionMatch match = resource.match(what);
        const bool numberGiven = own.isSet(QStringLiteral("number"));
        if (match.hasMatch()) {
            if (numberGiven)
                return usageError(
                    QStringLiteral("--number goes with a firmware FILE; %1 is number %2").arg(what, match.captured(1)));
            r.firmwareNumber = match.captured(1).toInt();
            // The name is brought to the resource form: "FIRMWARE4" gives number 4 and
            // "Firmware_4".
            r.firmware = QStringLiteral("Firmware_%1").arg(r.firmwareNumber);
        } else {
            r.file = what;
            bool ok = false;
            // The number is read before the presence check, but a request is returned only after
            // both checks pass. E.g. "--number 3" gives 3; "--number x" and "--number 5" are
            // refused.
            r.firmwareNumber = own.value(QStringLiteral("number")).toInt(&ok);
            if (!numberGiven)
                return usageError(QStringLiteral("a firmware FILE needs --number N (1 to 4): the number the pedal "
                                                 "reports afterwards"));
            if (!ok || r.firmwareNumber < 1 || r.firmwareNumber > 4)
                return usageError(
                    QStringLiteral("--number takes 1 to 4, not \"%1\"").arg(own.value(QStringLiteral("number"))));
        }
        break;
    }
    // The remaining commands take no arguments.
    default:
        break;
    }

    // Only a request that passed every check reaches here; the outcome carries it, with no output
    // or error text set.
    Outcome outcome;
    outcome.request = r;
    return outcome;
}
