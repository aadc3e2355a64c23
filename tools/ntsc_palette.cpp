#include "ntsc_palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ntsc {
namespace {

// Terminated composite-video levels of the NES picture generator, in volts.
constexpr double kBlackLevel = 0.312;
constexpr double kWhiteLevel = 1.100;
constexpr std::array<double, 4> kLowLevel = {0.228, 0.312, 0.552, 0.880};
constexpr std::array<double, 4> kHighLevel = {0.616, 0.840, 1.100, 1.100};

// One colour-subcarrier cycle is generated as twelve equal phase steps.
constexpr int kPhaseSteps = 12;

double signalLevel(int row, int hue, int step)
{
    switch (hue) {
    case 0x0:
        return kHighLevel[row];
    case 0xD:
        return kLowLevel[row];
    case 0xE:
    case 0xF:
        return kLowLevel[1];  // the hardware forces these to black
    default:
        return (hue + step) % kPhaseSteps < 6 ? kHighLevel[row] : kLowLevel[row];
    }
}

// The plain decoder (hue 8 exactly on -U, full chroma) lies about twice as far
// from published captures of the console's composite output as the captures
// lie from each other: its hues turned about +10 deg, its colours too strong.
// These two are the decoder fitted to those captures; Y, and so every grey,
// is left as the levels give it.
constexpr double kHueRotationDegrees = -9.5;
constexpr double kChromaGain = 0.70;

// Step p is sampled at 180 deg - 30 deg * (p - 6.5), turned by the fitted
// rotation: unturned, hue 8, which is high over steps 4..9, would sit on -U,
// where the colour burst defines it to be.
double phaseAngle(int step)
{
    constexpr double kDegree = std::numbers::pi / 180.0;
    return (180.0 - 30.0 * (step - 6.5) + kHueRotationDegrees) * kDegree;
}

std::uint8_t toByte(double channel)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0));
}

}  // namespace

std::array<std::uint8_t, kPaletteBytes> generateNtscPalette()
{
    std::array<std::uint8_t, kPaletteBytes> palette{};
    for (std::size_t colour = 0; colour < kColourCount; ++colour) {
        const int row = static_cast<int>(colour >> 4);
        const int hue = static_cast<int>(colour & 0xF);

        double y = 0.0;
        double u = 0.0;
        double v = 0.0;
        for (int step = 0; step < kPhaseSteps; ++step) {
            const double s =
                (signalLevel(row, hue, step) - kBlackLevel) / (kWhiteLevel - kBlackLevel);
            y += s;
            u += s * std::cos(phaseAngle(step));
            v += s * std::sin(phaseAngle(step));
        }
        y /= kPhaseSteps;
        u *= kChromaGain * 2.0 / kPhaseSteps;
        v *= kChromaGain * 2.0 / kPhaseSteps;

        // Linear YUV to RGB with no display gamma applied: the voltage-derived
        // grey levels are already the intended sRGB values ($00 = 98, $10 = 171).
        const double r = y + 1.140 * v;
        const double g = y - 0.395 * u - 0.581 * v;
        const double b = y + 2.032 * u;

        palette[3 * colour + 0] = toByte(r);
        palette[3 * colour + 1] = toByte(g);
        palette[3 * colour + 2] = toByte(b);
    }
    return palette;
}

}  // namespace ntsc
