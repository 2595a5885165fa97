// A layer without tests yet.
