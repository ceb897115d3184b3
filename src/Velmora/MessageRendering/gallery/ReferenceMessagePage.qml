import QtQuick
import Velmora.Theme
import Velmora.MessageRendering

// A reply as a model writes one, rendered: headings, lists, a quote, a table,
// code in three languages, inline and displayed formulas, links and a
// reference superscript; then the same kind of text shown as written.
Item {
    id: page

    implicitWidth: 820
    implicitHeight: column.implicitHeight + 64
    // The gallery's screenshots wait while formulas are converted.
    readonly property bool pendingContent: reply.pendingContent

    readonly property string markdown: "## Orbital mechanics in brief\n\n"
        + "A body in a circular orbit moves at speed $v = \\sqrt{GM/r}$, where *G* is the gravitational "
        + "constant and **M** the central mass. Kepler's third law<sup>1</sup> ties the period to the "
        + "orbit's size — see [the derivation](https://en.wikipedia.org/wiki/Kepler%27s_laws_of_planetary_motion) "
        + "for the details:\n\n"
        + "$$T^2 = \\frac{4\\pi^2}{GM}\\,a^3$$\n\n"
        + "### What to keep in mind\n\n"
        + "1. The period grows with the **semi-major axis** `a`, not with the eccentricity.\n"
        + "2. Units must agree:\n"
        + "   - SI units: metres, seconds, kilograms\n"
        + "   - astronomical units, years and solar masses\n"
        + "3. The formula holds for ~~any~~ two bodies when $M$ is replaced by \\(M + m\\).\n\n"
        + "> Every planet moves in an ellipse, with the Sun at one focus.\n> — Johannes Kepler\n\n"
        + "| Planet | Semi-major axis (AU) | Period (years) |\n"
        + "|--------|---------------------:|---------------:|\n"
        + "| Mercury | 0.387 | 0.241 |\n"
        + "| Earth | 1.000 | 1.000 |\n"
        + "| Jupiter | 5.203 | 11.862 |\n\n"
        + "The same computation in three languages:\n\n"
        + "```python\nimport math\n\ndef period(a, mass):\n    \"\"\"Orbital period in seconds.\"\"\"\n"
        + "    return 2 * math.pi * math.sqrt(a ** 3 / (6.674e-11 * mass))\n```\n\n"
        + "```cpp\n#include <cmath>\n\n// Orbital period in seconds.\ndouble period(double a, double mass) {\n"
        + "    constexpr double G = 6.674e-11;\n    return 2 * M_PI * std::sqrt(std::pow(a, 3) / (G * mass));\n}\n```\n\n"
        + "```javascript\nconst period = (a, mass) =>\n  2 * Math.PI * Math.sqrt(a ** 3 / (6.674e-11 * mass));\n"
        + "console.log(period(1.496e11, 1.989e30) / 86400, \"days\");\n```\n\n"
        + "That is about **365.25 days** for the Earth."

    Rectangle {
        anchors.fill: parent
        color: Theme.chatsBackground
    }

    Column {
        id: column
        x: 32
        y: 32
        width: page.width - 64
        spacing: 28

        MessageMarkdownView {
            id: reply
            objectName: "referenceReply"
            width: column.width
            content: page.markdown
            reasoningContent: "The user asks about orbits; Kepler's third law with Newton's correction answers it, "
                              + "and a worked example in code helps."
            fontSize: 14
        }

        Rectangle {
            width: column.width
            height: 1
            color: Theme.separator
        }

        MessageNonMarkdownView {
            width: column.width
            content: "**Shown as written** when Markdown rendering is off: $E = mc^2$ stays as typed."
            fontSize: 14
        }
    }
}
