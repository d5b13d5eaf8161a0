#pragma once

struct qzground_image;

// The ground map's image loader (qzground::SetImageLoader): loads the name through the texture cache in the
// form that keeps the pixels and gives the renderer nothing, copies them into image and releases the texture.
// Components follow the texture type (a 24-bit bitmap arrives as 4: R, G, B and an opaque alpha), rows bottom
// first. False, logged, when the texture cannot be loaded or its pixels are not 8-bit texels (image then keeps
// its sizes and component count, without pixels, for the map's error line) or the renderer has freed them.
// Any thread, also while the rendering thread creates a shared texture of the same name.
bool qztexture_LoadGroundImage(const char* name, qzground_image& image);
