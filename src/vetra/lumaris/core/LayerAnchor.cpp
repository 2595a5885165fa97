// Keeps the layer's library non-empty until its first sources land.
namespace layer_anchor { int vetra_lumaris_core_layer = 0; }
