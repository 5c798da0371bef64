// Plays a raw stereo float file into another JACK client's audio inputs and records what its outputs
// return, so a real LV2 host can be tested offline against a dummy JACK server.
//   jack_file_bridge <client> <in.f32> <out.f32>
// Files are interleaved stereo 32-bit float; the output has as many frames as the input. The player and the
// recorder are two clients, so JACK runs them before and after the target in every cycle: the recording
// starts in the cycle of the first played frame and is aligned with it.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Bridge
{
    jack_port_t* send[2] {};
    jack_port_t* receive[2] {};
    std::vector<float> input, output;
    size_t frames = 0;
    std::atomic<bool> running { false };
    std::atomic<size_t> played { 0 };
    std::atomic<size_t> recorded { 0 };
    int settleCycles = 8; // let the connections take effect before the first frame
};

int play (jack_nframes_t n, void* arg)
{
    auto& b = *static_cast<Bridge*> (arg);
    float* out[2] = { (float*) jack_port_get_buffer (b.send[0], n), (float*) jack_port_get_buffer (b.send[1], n) };
    const bool live = b.running.load() && b.settleCycles-- <= 0;
    size_t pos = b.played.load();
    for (jack_nframes_t i = 0; i < n; ++i, pos += live && pos < b.frames ? 1 : 0)
        for (int ch = 0; ch < 2; ++ch)
            out[ch][i] = live && pos < b.frames ? b.input[pos * 2 + (size_t) ch] : 0.0f;
    b.played.store (pos);
    return 0;
}

int record (jack_nframes_t n, void* arg)
{
    auto& b = *static_cast<Bridge*> (arg);
    const float* in[2] = { (const float*) jack_port_get_buffer (b.receive[0], n),
                           (const float*) jack_port_get_buffer (b.receive[1], n) };
    size_t r = b.recorded.load();
    if (b.played.load() == 0)
        return 0;
    for (jack_nframes_t i = 0; i < n && r < b.frames; ++i, ++r)
        for (int ch = 0; ch < 2; ++ch)
            b.output[r * 2 + (size_t) ch] = in[ch][i];
    b.recorded.store (r);
    return 0;
}

bool readFile (const char* path, std::vector<float>& data)
{
    std::ifstream file (path, std::ios::binary | std::ios::ate);
    if (! file)
        return false;
    data.resize ((size_t) file.tellg() / sizeof (float));
    file.seekg (0);
    file.read (reinterpret_cast<char*> (data.data()), (std::streamsize) (data.size() * sizeof (float)));
    return (bool) file;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "%s\n", message.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: jack_file_bridge <client> <in.f32> <out.f32>\n");
        return 2;
    }
    const std::string target = argv[1];
    Bridge b;
    if (! readFile (argv[2], b.input) || b.input.size() < 2)
        return fail (std::string ("cannot read ") + argv[2]);
    b.frames = b.input.size() / 2;
    b.output.assign (b.frames * 2, 0.0f);

    jack_client_t* player = jack_client_open ("bridge_play", JackNoStartServer, nullptr);
    jack_client_t* recorder = jack_client_open ("bridge_rec", JackNoStartServer, nullptr);
    if (player == nullptr || recorder == nullptr)
        return fail ("no JACK server");

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto n = std::to_string (ch + 1);
        b.send[ch] = jack_port_register (player, ("out_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        b.receive[ch] = jack_port_register (recorder, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback (player, play, &b);
    jack_set_process_callback (recorder, record, &b);
    if (jack_activate (player) != 0 || jack_activate (recorder) != 0)
        return fail ("cannot activate");

    const std::string connections[4][2] = {
        { "bridge_play:out_1", target + ":audio_in_1" },
        { "bridge_play:out_2", target + ":audio_in_2" },
        { target + ":audio_out_1", "bridge_rec:in_1" },
        { target + ":audio_out_2", "bridge_rec:in_2" },
    };
    for (const auto& c : connections)
        if (jack_connect (player, c[0].c_str(), c[1].c_str()) != 0)
            return fail ("cannot connect " + c[0] + " -> " + c[1]);

    b.running = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (b.recorded.load() < b.frames && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    jack_client_close (recorder);
    jack_client_close (player);
    if (b.recorded.load() < b.frames)
        return fail ("timed out after " + std::to_string (b.recorded.load()) + " of " + std::to_string (b.frames) + " frames");

    std::ofstream out (argv[3], std::ios::binary);
    out.write (reinterpret_cast<const char*> (b.output.data()), (std::streamsize) (b.output.size() * sizeof (float)));
    return out ? 0 : 1;
}
