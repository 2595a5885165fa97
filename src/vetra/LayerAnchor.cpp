// Keeps the layer's library non-empty until its first sources land.
namespace layer_anchor { int vetra_layer = 0; }
