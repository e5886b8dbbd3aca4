/*
 * Reads the card-reader section into one struct, keeping stored values beside the intervals
 * derived from them.
 */
#include "common/ReaderSettings.h"

#include "common/CardCode.h"
#include "common/IniFile.h"

#include <algorithm>

namespace common {

int ReaderSettings::pollIntervalMs() const
{
    // A stored 0 gives 100 and 20000 gives 10000; timeOutMs itself stays as stored.
    return std::clamp(timeOutMs, MinReaderTimeOutMs, MaxReaderTimeOutMs);
}

ReaderSettings readReaderSettings(const IniFile &ini, int defaultTimeOutMs)
{
    using namespace ReaderKeys;
    ReaderSettings s;
    s.port = ini.readString(Section, Port);
    s.type = ini.readString(Section, Type);
    s.mode = ini.readInteger(Section, Mode, DefaultReaderMode);
    s.hid = ini.readBool(Section, Hid, false);
    s.timeOutMs = ini.readInteger(Section, TimeOut, defaultTimeOutMs);
    s.holdSettingMs = ini.readInteger(Section, Hold, DefaultReaderHoldMs);
    // Needs holdSettingMs read first, since the interval is derived from it.
    s.holdMs = HoldInterval(s.holdSettingMs);
    return s;
}

} // namespace common
