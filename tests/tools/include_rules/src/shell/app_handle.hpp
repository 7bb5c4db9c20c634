// the interface
