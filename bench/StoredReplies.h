#pragma once

// The text of a stored reply in the benchmarks' long conversations: a
// paragraph, a code block and a list, as a model's replies often are.

#include <QString>

namespace velmora::bench {

inline QString storedReplyText(int conversation, int index)
{
    return QStringLiteral("Here is step %1 of plan %2: keep the parser **incremental** and the rows virtual.\n\n"
                          "```cpp\n// step %1\nfor (int i = 0; i < %1; ++i) {\n    total += weight(i) * %2;\n"
                          "    if (total > limit)\n        break;\n}\nreturn total;\n```\n\n"
                          "- the finished blocks keep their rendering\n- only the growing block is parsed again\n")
        .arg(index)
        .arg(conversation);
}

} // namespace velmora::bench
