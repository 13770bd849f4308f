// Wave device names and numbers: -1 is ALSA "default" (the mapper), 0 the clock-paced null output,
// and the ALSA PCM devices found by their hints follow from 1.

#include "common/settings/settingsFiles.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace settings {

namespace {

constexpr int shownNameLength = 31;
const QString mapperName = QStringLiteral("default");
const QString nullName = QStringLiteral("null");

// Guards customEnumerator, which one thread may replace while another lists devices.
std::mutex enumeratorMutex;
WaveDeviceEnumerator customEnumerator;

// ALSA returns an allocated string that the caller must free. A hint that is not there becomes an
// empty text, which alsaDevices relies on for IOID.
QString takeHint(void* hint, const char* id) {
    char* text = snd_device_name_get_hint(hint, id);
    if (!text)
        return QString();
    QString s = QString::fromLocal8Bit(text);
    std::free(text);
    return s;
}

// When ALSA gives no hints the list is empty, and the null output is then the only numbered
// device.
QList<WaveDevice> alsaDevices(bool input) {
    QList<WaveDevice> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return devices;
    // The array of hints ends with a null pointer.
    for (void** h = hints; *h; ++h) {
        const QString name = takeHint(*h, "NAME");
        const QString ioid = takeHint(*h, "IOID");
        // No IOID: the device plays and records.
        if (!ioid.isEmpty() && ioid != QLatin1String(input ? "Input" : "Output"))
            continue;
        // "default" and "null" already have their own numbers.
        if (name.isEmpty() || name == mapperName || name == nullName)
            continue;
        QString description = takeHint(*h, "DESC");
        // ALSA descriptions may span lines; "Card\nFront" becomes "Card, Front" to fit one row.
        description.replace('\n', QLatin1String(", "));
        devices.append({name, description});
    }
    snd_device_name_free_hint(hints);
    return devices;
}

QString shownName(const QString& name) {
    return name.left(shownNameLength);
}

// Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97), so the result does not depend on
// the locale and accented letters must match exactly.
bool equalsIgnoringAsciiCase(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

void setWaveDeviceEnumerator(WaveDeviceEnumerator enumerator) {
    std::lock_guard<std::mutex> lock(enumeratorMutex);
    customEnumerator = std::move(enumerator);
}

QList<WaveDevice> enumerateWaveDevices(bool input) {
    WaveDeviceEnumerator enumerator;
    {
        // Copied under the lock and called outside it, so a slow enumeration holds up nobody and
        // an enumerator may itself call setWaveDeviceEnumerator without a deadlock.
        std::lock_guard<std::mutex> lock(enumeratorMutex);
        enumerator = customEnumerator;
    }
    QList<WaveDevice> devices;
    // Must stay first: a device's position in this list is its number, and 0 is the null output.
    devices.append({nullName, QStringLiteral("Null output (clock-paced, no sound card)")});
    devices.append(enumerator ? enumerator(input) : alsaDevices(input));
    return devices;
}

// Because the mapper comes first, a row is one more than the device number: row 0 is -1, row 3 is
// device 2.
void pGetWaveDeviceNames(QStringList& list, bool input) {
    list.clear();
    list.append(shownName(mapperName));
    for (const WaveDevice& d : enumerateWaveDevices(input))
        list.append(shownName(d.name));
}

// If two names agree in their first 31 characters, the shown name finds the first of them. The
// mapper is not in the list, so its number -1 is also the answer for an unknown name.
int fGetWaveDeviceID(const QString& name, bool input) {
    const QList<WaveDevice> devices = enumerateWaveDevices(input);
    for (int i = 0; i < devices.size(); ++i) {
        const QString& full = devices[i].name;
        // The stored name is the one shown (cut to 31 characters); the whole name finds it too.
        if (equalsIgnoringAsciiCase(shownName(full), name) || equalsIgnoringAsciiCase(full, name))
            return i;
    }
    return -1;
}

QString waveDeviceOpenName(int id, bool input) {
    if (id == -1)
        return mapperName;
    if (id < 0)
        return QString();
    // Listed anew on each call, so a number means the same device only while the set of devices is
    // unchanged.
    const QList<WaveDevice> devices = enumerateWaveDevices(input);
    return id < devices.size() ? devices[id].name : QString();
}

} // namespace settings
