// The music commands: XMI to MIDI and back, and playing either kind.
#include "cli/Commands.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/ReadFile.h"
#include "base/Text.h"
#include "music/MidiPlayer.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"
#include "cli/Options.h"

#include <condition_variable>
#include <mutex>
#include <ostream>

namespace quarvane::cli {

namespace {

// The upper bound for --sequence.
constexpr int kMaxSequence = 9999;

int sequenceOf(const Args& args)
{
    // Sequences are numbered from 1; an empty option means the first sequence, and values outside
    // 1..9999 are rejected by parseNumber.
    return args.sequence.empty() ? 1 : static_cast<int>(parseNumber(args.sequence, "--sequence", 1, kMaxSequence));
}

void sequenceOption(CLI::App& app, Args& args)
{
    option(app, "--sequence", args.sequence, "The sequence of a multi-sequence XMI file (default 1, the first)");
}

int xmi2mid(Session& s)
{
    music::xmiToMidiFile(s.args.input, s.args.output, sequenceOf(s.args));
    s.out << format("Converted %s to %s\n", inQuotes(s.args.input).c_str(), inQuotes(s.args.output).c_str());
    return 0;
}

void mid2xmiOptions(CLI::App& app, Args& args)
{
    option(app, "--ticks", args.ticks, "XMI ticks per second (default 120)");
}

int mid2xmi(Session& s)
{
    // An empty --ticks uses the library default; otherwise the value must lie between 1 and
    // kMaxXmiTicksPerSecond.
    const int ticks = s.args.ticks.empty()
        ? music::kDefaultXmiTicksPerSecond
        : static_cast<int>(parseNumber(s.args.ticks, "--ticks", 1, music::kMaxXmiTicksPerSecond));
    music::midiToXmiFile(s.args.input, s.args.output, ticks);
    s.out << format("Converted %s to %s\n", inQuotes(s.args.input).c_str(), inQuotes(s.args.output).c_str());
    return 0;
}

void playOptions(CLI::App& app, Args& args)
{
    // --render goes through addOutputOption like other output paths.
    addOutputOption(app, args, "--render", args.render, "Write the music to this WAV file instead of playing it");
    option(app, "--soundfont", args.soundFont, "The General MIDI soundfont (.sf2) to play with");
    sequenceOption(app, args);
}

// The file as MIDI data: a MIDI file as it is, anything else converted
// from XMI first.
std::vector<std::uint8_t> midiOf(const Args& args)
{
    // Any input that does not start with "MThd", including one shorter than 4 bytes, is treated as
    // XMI. Its conversion error text is prefixed with kXmiConvertFailed.
    const std::vector<std::uint8_t> data = readFileOrFail(args.input, war::kMaxUnpackedSize);
    constexpr std::string_view kMidiTag = "MThd";
    if (data.size() >= kMidiTag.size() && std::equal(kMidiTag.begin(), kMidiTag.end(), data.begin()))
        return data;
    try {
        return music::convertXmiEntryToMidi(data, sequenceOf(args));
    } catch (const Error& e) {
        throw Error(music::kXmiConvertFailed + std::string(e.what()));
    }
}

int play(Session& s)
{
    const auto midi = midiOf(s.args);
    music::SynthOptions options;
    options.soundFont = s.args.soundFont;
    // In render mode nothing is played, and the command returns once the WAV file is written.
    if (!s.args.render.empty()) {
        music::renderMidiToWav(midi, s.args.render, options);
        s.out << format("Rendered %s to %s\n", inQuotes(s.args.input).c_str(), inQuotes(s.args.render).c_str());
        return 0;
    }

    // finished is guarded by mutex because the callback may run on another thread. The wait
    // predicate copes with a notification that arrives before the wait starts, and with spurious
    // wakeups.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    music::MidiPlayer player(options);
    // The callback is installed before play() starts, so an early finish cannot be missed.
    player.setFinishedCallback([&] {
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    });
    player.openData(midi);
    player.play();
    // The message is flushed because the thread then blocks until playback ends.
    s.out << format("Playing %s\n", inQuotes(s.args.input).c_str()) << std::flush;
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
    return 0;
}

} // namespace

std::span<const Command> musicCommands()
{
    // A function-local static, initialised once; the returned span stays valid after the call.
    static const Command kMusic[] = {
        {"xmi2mid", "Convert an XMI music file to a standard MIDI file", kInput | kOutputPositional, sequenceOption,
            xmi2mid},
        {"mid2xmi", "Convert a standard MIDI file to an XMI music file", kInput | kOutputPositional, mid2xmiOptions,
            mid2xmi},
        {"play", "Play a MIDI or XMI file, or render it to a WAV file with --render", kInput, playOptions, play},
    };
    return kMusic;
}

} // namespace quarvane::cli
