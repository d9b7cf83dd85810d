#pragma once

namespace hdv {

/// The device operations the command builder knows. Each value is the operation's code, which is also
/// the index of its item in the diagnostics menu (items 0 to 23).
enum class Operation : int {
    ToggleTake = 0,            // "ATT": TAKE on when off, off when on
    TakeOff = 1,               // "AT0"
    TakeOn = 2,                // "AT1"
    SetFadeRate = 3,           // "AFR" and one byte
    SetMixLevel = 4,           // "AFL" and one byte
    SetIntensity = 5,          // "AIR" and one byte
    SetHorizontalPosition = 6, // "AHP" and two hex digits
    SetVerticalPosition = 7,   // "AVP" and two hex digits
    BeginLogoLoad = 8,         // "ALD": no control requests it; the diagnostics item starts a download
    SaveSettingsToEeprom = 9,  // "ASS"
    SaveLogoToEeprom = 10,     // "ASI"
    BlinkTest = 11,            // "ACI"
    ChangeNodeId = 12,         // "ANI," and two hex digits
    SetOnTime = 13,            // "APA" and one byte (units of 15 s)
    SetOffTime = 14,           // "API" and one byte (units of 15 s)
    WakeNode = 15,             // "WK," and two hex digits, "00" for every node
    SleepNodes = 16,           // "SP"
    RetrieveSettings = 17,     // "ARS"
    SelectLogo = 18,           // "AJ" and two decimal digits
    RetrieveLogo = 19,         // "    BGU" on the HD model, "ARM" on the others
    FactoryReset = 20,         // "ACM"
    SetModel = 21,             // "ACT" and two decimal digits
    RetrieveBanner = 22,       // "ARC    BGS": the banner request of both model families
    ShowReplies = 23,          // nothing: the diagnostics menu's own item
    SelectNtsc = 24,           // "ATN"
    SelectPal = 25,            // "ATP"
    RetrieveTime = 26,         // "ART"
    Unassigned27 = 27,         // nothing
    Unassigned28 = 28,         // nothing
    SetGpiMode = 29,           // "AGP" and the parameter as given; no control requests it
};

inline constexpr int kOperationCount = 30;

} // namespace hdv
