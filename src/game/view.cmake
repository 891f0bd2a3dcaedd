# The game view host channel and launcher.
