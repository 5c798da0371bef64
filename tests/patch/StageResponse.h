#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace PatchTest
{

// A sine long enough for every filter of the patch to settle, then a whole number of cycles of
// every test frequency (a tenth of a second at 48 kHz).
constexpr double responseRate = 48000.0;
constexpr std::size_t settleFrames = 48000;
constexpr std::size_t measureFrames = 4800;

inline std::vector<double> sine (double frequency, std::size_t frames = settleFrames + measureFrames)
{
    std::vector<double> signal (frames);
    for (std::size_t i = 0; i < frames; ++i)
        signal[i] = std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (i) / responseRate);
    return signal;
}

// The last measureFrames of a signal at one frequency, as a complex amplitude.
inline std::complex<double> amplitudeAt (const std::vector<double>& signal, double frequency)
{
    std::complex<double> sum;
    const auto start = signal.size() - measureFrames;
    for (std::size_t i = start; i < signal.size(); ++i)
        sum += signal[i] * std::polar (1.0, -2.0 * std::numbers::pi * frequency * static_cast<double> (i) / responseRate);
    return sum;
}

struct Response
{
    double gain;
    double phaseDegrees;   // (-180, 180]

    double decibels() const { return 20.0 * std::log10 (gain); }
};

inline Response responseAt (const std::vector<double>& in, const std::vector<double>& out, double frequency)
{
    const auto ratio = amplitudeAt (out, frequency) / amplitudeAt (in, frequency);
    return { std::abs (ratio), std::arg (ratio) * 180.0 / std::numbers::pi };
}

} // namespace PatchTest
