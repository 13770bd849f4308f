#pragma once
// The carts of a demo station: which carts there are (numbers, tones, lengths, audio formats),
// their Kub files in the audio folder, and the cart inventory that lists them.

#include "common/formats/pvRiboInventory.h"
#include "common/formats/pvRibo_Kub_Hdr_Class.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace demo {

enum class CartCoding { Pcm, Mp2 };

// One audio format of the cycle that the carts take in turn.
struct CartFormat {
    CartCoding coding = CartCoding::Pcm;
    int sampleRate = 48000;
    int channels = 2;
};

// PCM and MP2, mono and stereo, 48 and 44.1 kHz: every combination, in the order the carts take
// them (so any eight consecutive carts hold every format).
const std::vector<CartFormat>& demoCartFormats();
// "PCM" or "MP2".
QString codingName(CartCoding coding);

struct DemoCart {
    QString cart;        // four characters, "1001" onwards
    QString description; // as the header, the inventory and the logs show it
    int frequency = 0;   // Hz of the cart's tone
    int seconds = 0;     // length of the tone
    CartFormat format;
    // Filled when the file is written:
    QString fileName;               // full path of the Kub file
    std::uint32_t blocks = 0;       // audio length in 256-byte blocks, as the header holds it
    int kbps = 0;                   // bit rate as the header gives it
    std::int32_t centisecs = 0;     // length from the header, as the inventory holds it
    std::int64_t decodedFrames = 0; // samples per channel that the audio decodes to
    formats::TKubMainHeader header{};
};

// The cart numbers, tones, lengths and formats of a station of count carts. Lengths are whole
// seconds from minSeconds to maxSeconds; the seed picks lengths and tones (distinct tones from
// 300 Hz to 2775 Hz in 25 Hz steps, repeating only beyond 100 carts). The same arguments give the
// same plan.
std::vector<DemoCart> planDemoCarts(int count, int minSeconds, int maxSeconds, std::uint32_t seed);

struct KubWriteOptions {
    double version = 1.4;     // 1.3 or 1.4
    QDate validFrom, validTo; // the cart's start and end days
};

// Writes the cart's Kub file "<cart>.Kub" in the folder: the header through TKubHeaderClass and
// the audio from byte 2048 (PCM big-endian, or MP2 coded by twolame), padded to whole blocks.
// The file is put together under a temporary name and renamed into place. Fills the cart's
// file-dependent fields; false with the reason.
bool fWriteKubCart(DemoCart& cart, const QString& audioFolder, const KubWriteOptions& options,
                   QString& error);

// The inventory record of a written cart, made from its header as the program's own scan makes it.
formats::TRiboInvRec inventoryRecordOf(const DemoCart& cart);
// Writes the inventory file of the carts (in cart order) through TpvRiboInventory.
bool fWriteDemoInventory(const std::vector<DemoCart>& carts, const QString& fileName, QString& error);

} // namespace demo
