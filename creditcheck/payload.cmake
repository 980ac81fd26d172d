# Payload and item list sources: target_sources(vendrel_creditcheck PRIVATE ...)
