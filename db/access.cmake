# Access layer and support routines: target_sources(vendrel_db PRIVATE ...)
