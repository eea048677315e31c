// Procedures of this library register themselves by name at load.
