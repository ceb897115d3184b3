#!/usr/bin/env bash
# Makes the two test files the provider health check ships with, in
# src/LLMClients/resources: a picture whose only sentence reads "hello world"
# and a short English recording saying "nice to meet you". The files are
# committed; run this only to make them again. Needs espeak-ng, lame and the
# Qt development files (scripts/setup.sh installs all but lame).
set -euo pipefail
cd "$(dirname "$0")/.."
out=src/LLMClients/resources
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

espeak-ng -v en -s 150 -w "$work/speech.wav" "nice to meet you"
lame --quiet -m m -b 32 "$work/speech.wav" "$out/nice-to-meet-you.mp3"

cat > "$work/picture.cpp" <<'CPP'
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QImage image(480, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("hello world"));
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
CPP
g++ -std=c++17 -fPIC "$work/picture.cpp" -o "$work/picture" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/picture" "$out/hello-world.png"
