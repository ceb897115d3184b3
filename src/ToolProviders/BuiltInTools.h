#pragma once

// The fixed identities of the built-in tool providers and the texts they share.

#include <QCoreApplication>
#include <QString>
#include <QUuid>

namespace velmora::builtin {

inline const QUuid timeProviderId{QStringLiteral("390A9178-56A0-46D4-9D57-0D6F85CD303B")};
inline const QUuid sequentialThinkingProviderId{QStringLiteral("8EBE4DCB-F90A-412E-9D06-70D202BFD385")};
inline const QUuid mapsProviderId{QStringLiteral("6986D6F2-0021-4B94-AAA9-55FDCCDA55FA")};
inline const QUuid calendarProviderId{QStringLiteral("90743218-B065-4E78-B84A-E6B6560A9E8B")};
inline const QUuid remindersProviderId{QStringLiteral("CB78A7C4-145D-11F0-833E-A69712E3F19C")};
inline const QUuid locationProviderId{QStringLiteral("404B5635-6D3F-4FFD-90D6-CEAF6451B50C")};
inline const QUuid dummyWeatherProviderId{QStringLiteral("62B1A109-0888-476C-B242-62FEFC59D8B2")};
inline const QUuid echoProviderId{QStringLiteral("22657488-E8D3-47D0-9417-67749733CDAB")};
inline const QUuid fetchProviderId{QStringLiteral("AFB53132-7E73-4D51-BFBC-3331922615AD")};

// The built-in tools' texts in the user's language: Texts::tr("Time").
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(BuiltInTools)
};

// "System Tools", in the user's language.
QString systemToolsGroup();

} // namespace velmora::builtin
