# Connection settings: target_sources(vendrel_db PRIVATE ...)
