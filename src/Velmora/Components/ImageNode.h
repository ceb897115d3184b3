#pragma once

// An item that shows one image as it is (decoded or drawn elsewhere): the
// scene graph copies its texture, nothing is painted on the main thread.

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

namespace velmora {

// The node for updatePaintNode: old while it shows this image (sameImage),
// else a new one owning a texture of it (old deleted); none for no image.
inline QSGNode *imageNode(QQuickItem *item, QSGNode *old, const QImage &image, bool sameImage, const QRectF &rect)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (node && (!sameImage || image.isNull() || rect.isEmpty())) {
        delete node;
        node = nullptr;
    }
    if (image.isNull() || rect.isEmpty() || !item->window())
        return node;
    if (!node) {
        node = item->window()->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(item->window()->createTextureFromImage(image));
        node->setFiltering(QSGTexture::Linear);
    }
    node->setRect(rect);
    return node;
}

} // namespace velmora
