// The one source of a precompiled-header host target; the header itself is the product.
